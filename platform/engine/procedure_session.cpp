// The NOMENU session: reads zolshell's requests line by line, runs them and
// answers with shell command lines and a DONE line for each.
#include "platform/engine/procedure_session.h"

#include <string>
#include <vector>

namespace zolva::engine {
namespace {

bool readLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// The rest of request after its word and one blank; nothing when the word
// is not there.
bool takeRequest(std::string_view request, std::string_view word, std::string_view& rest)
{
    if (request == word) {
        rest = {};
        return true;
    }
    if (request.size() > word.size() && request.starts_with(word) && request[word.size()] == ' ') {
        rest = request.substr(word.size() + 1);
        return true;
    }
    return false;
}

}  // namespace

void ShellStreamChannel::sendLine(std::string_view line)
{
    std::string text(line);
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    text += '\n';
    answers_.write(text.data(), static_cast<std::streamsize>(text.size()));
    answers_.flush();
}

void ShellTerminal::putLine(std::string_view text)
{
    channel_.sendShellCommand("OUTPUT WRITE " + std::string(text));
}

void ShellTerminal::message(std::string_view text)
{
    channel_.sendShellCommand("OUTPUT WRITE " + std::string(text));
}

int ShellSession::run(std::istream& requests, ProcedureRunner& runner)
{
    std::string request;
    while (readLine(requests, request)) {
        if (request.empty())
            continue;
        const int status = serve(request, requests, runner);
        channel_.sendLine(std::string(kEngineAnswerWord) + " DONE " +
                          std::to_string(status == kRunSucceeded ? 0 : 1));
    }
    return 0;
}

int ShellSession::serve(std::string_view request, std::istream& requests, ProcedureRunner& runner)
{
    std::string_view rest;
    if (takeRequest(request, "EX", rest))
        return runner.runFile(rest);
    if (takeRequest(request, "CMD", rest))
        return runner.runCommandLine(rest);
    if (takeRequest(request, "LINES", rest)) {
        const std::string name = rest.empty() ? std::string("LINES") : std::string(rest);
        std::vector<std::string> lines;
        std::string line;
        while (readLine(requests, line)) {
            if (line == ".")
                return runner.runLines(lines, name);
            if (!line.empty() && line.front() == '.')
                line.erase(0, 1);
            lines.push_back(std::move(line));
        }
        // The lines were cut off: run none of them.
        terminal_.message(procedureMessage(kLinesWithoutEnd, name));
        return kRunFailed;
    }
    terminal_.message(procedureMessage(kEngineRequestNotKnown, request));
    return kRunFailed;
}

}  // namespace zolva::engine
