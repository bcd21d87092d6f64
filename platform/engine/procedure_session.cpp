// The NOMENU session: reads zolshell's requests line by line, runs them and
// answers with shell command lines and a DONE line for each.
#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure_session.h"

#include "platform/engine/define_files.h"
#include "platform/engine/join_list.h"
#include "platform/engine/server_settings.h"
#include "platform/odbc/odbc_connection.h"
#include "platform/win/environment.h"
#include "platform/win/names.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zolva::engine {
namespace {

// Overwrites a text that held a password before it is let go.
void wipe(std::string& text)
{
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = '\0';
    text.clear();
}

std::string& passwordStore()
{
    static std::string password;
    return password;
}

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

ShellAnswer::~ShellAnswer()
{
    for (std::string& line : lines)
        wipe(line);
}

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
    if (!answers_)
        lost_.store(true);
}

void ShellTerminal::putLine(std::string_view text)
{
    channel_.sendShellCommand("OUTPUT WRITE " + std::string(text));
}

void ShellTerminal::message(std::string_view text)
{
    channel_.sendShellCommand("OUTPUT WRITE " + std::string(text));
}

ValueAnswer ShellTerminal::askValue(std::string_view name)
{
    return askForValue(name);
}

// One request as the reader framed it.
struct SessionRequest {
    enum class Kind { ex, command, lines, linesCut, searchPath, serverInfo, clear, unknown };
    Kind kind = Kind::unknown;
    std::string text;                // the request line, or what follows its word
    std::vector<std::string> lines;  // of LINES, dots taken back
    std::uint64_t number = 0;        // from 1, in the order read
};

// What the reader thread hands to the thread that runs the requests.
struct ShellSession::Inbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<SessionRequest> requests;
    bool ended = false;
    // A paused procedure's wait, and the answer that ends it.
    bool waiting = false;
    std::optional<ShellAnswer> answer;
    // CLEAR orders that came during the wait, for the waiting thread to carry out.
    std::vector<std::string> clears;
    // The password prompt's wait and its answer (the text only while given).
    bool passwordWaiting = false;
    std::optional<PasswordAnswer::Outcome> passwordOutcome;
    std::string password;
    // The question for a variable's value: its wait and its answer.
    bool valueWaiting = false;
    std::optional<ValueAnswer> valueAnswer;
    // Requests numbered up to breakThrough are to stop; running is the
    // number of the request now running (0: none).
    std::atomic<std::uint64_t> breakThrough{0};
    std::atomic<std::uint64_t> running{0};
    ShellStreamChannel* channel = nullptr;

    bool broken(std::uint64_t number) const { return number != 0 && number <= breakThrough.load(); }
};

namespace {

// The inbox of the session that runs now; the runner reaches it through
// breakRequested() and waitForShell().
std::atomic<ShellSession::Inbox*> activeInbox{nullptr};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

std::optional<ShellAnswer> runToolAnswer(std::string_view rest)
{
    if (rest == "2")
        return ShellAnswer{2, {}};
    for (const int flag : {3, 4}) {
        const std::string word = std::to_string(flag);
        std::string_view path;
        if (takeRequest(rest, word, path) && !path.empty())
            return ShellAnswer{flag, std::string(path)};
    }
    return std::nullopt;
}

// The lines of a LINES request or a RUNTOOL 5 answer, up to the line that is only "."; false
// when the input ended before it.
bool readFramedLines(std::istream& in, std::vector<std::string>& lines)
{
    std::string text;
    while (readLine(in, text)) {
        if (text == ".") {
            wipe(text);
            return true;
        }
        if (!text.empty() && text.front() == '.')
            text.erase(0, 1);
        lines.push_back(text);
        wipe(text);
    }
    wipe(text);
    return false;
}

// A RUNTOOL 5 answer: its lines are read whole, also when nothing waits for them. None when
// the lines were cut off.
std::optional<ShellAnswer> runToolLines(std::string_view name, std::istream& in)
{
    ShellAnswer answer(5, name.empty() ? std::string("LINES") : std::string(name));
    if (!readFramedLines(in, answer.lines))
        return std::nullopt;
    return answer;
}

SessionRequest frame(const std::string& line, std::istream& in)
{
    SessionRequest request;
    std::string_view rest;
    if (takeRequest(line, "EX", rest)) {
        request.kind = SessionRequest::Kind::ex;
        request.text = rest;
    } else if (takeRequest(line, "CMD", rest)) {
        request.kind = SessionRequest::Kind::command;
        request.text = rest;
    } else if (takeRequest(line, "ZOLPATH", rest)) {
        request.kind = SessionRequest::Kind::searchPath;
        request.text = rest;
    } else if (takeRequest(line, "SERVERINFO", rest)) {
        request.kind = SessionRequest::Kind::serverInfo;
        request.text = rest;
    } else if (takeRequest(line, "LINES", rest)) {
        request.text = rest.empty() ? std::string("LINES") : std::string(rest);
        request.kind =
            readFramedLines(in, request.lines) ? SessionRequest::Kind::lines : SessionRequest::Kind::linesCut;
    } else {
        request.text = line;
    }
    return request;
}

// The reader: frames the requests in the order they come and takes the
// orders at once. Requests that arrived together (all that the input holds
// already read) are handed over together, so that a BREAK sent right behind
// them reaches every one of them, whatever the runner is doing meanwhile.
void readRequests(std::istream& in, ShellSession::Inbox& inbox)
{
    std::uint64_t read = 0;
    std::deque<SessionRequest> batch;
    // Called with the inbox locked.
    const auto handOver = [&] {
        for (SessionRequest& request : batch)
            inbox.requests.push_back(std::move(request));
        batch.clear();
        inbox.changed.notify_all();
    };
    const auto moreAtHand = [&in] { return in.rdbuf() != nullptr && in.rdbuf()->in_avail() > 0; };
    std::string line;
    while (readLine(in, line)) {
        if (line == "BREAK") {
            const std::lock_guard lock(inbox.mutex);
            handOver();
            inbox.breakThrough.store(read);
            continue;
        }
        std::string_view rest;
        if (takeRequest(line, "PASSWORD", rest)) {
            const std::lock_guard lock(inbox.mutex);
            handOver();
            if (inbox.passwordWaiting && !inbox.passwordOutcome) {
                const bool given = line.size() > std::string_view("PASSWORD").size();
                inbox.passwordOutcome = given ? PasswordAnswer::Outcome::given : PasswordAnswer::Outcome::cancelled;
                if (given)
                    inbox.password.assign(rest);
                inbox.changed.notify_all();
            }
            wipe(line);
            continue;
        }
        if (takeRequest(line, "VALUE", rest)) {
            const std::lock_guard lock(inbox.mutex);
            handOver();
            if (inbox.valueWaiting && !inbox.valueAnswer) {
                const bool given = line.size() > std::string_view("VALUE").size();
                inbox.valueAnswer = ValueAnswer{given ? ValueAnswer::Outcome::given : ValueAnswer::Outcome::cancelled,
                                                std::string(rest)};
                inbox.changed.notify_all();
            }
            continue;
        }
        if (takeRequest(line, "CLEAR", rest)) {
            // Taken in its place among the requests, or at once by a paused procedure's wait:
            // the thread that runs the requests carries it out either way.
            const std::lock_guard lock(inbox.mutex);
            if (inbox.waiting && batch.empty() && inbox.requests.empty()) {
                inbox.clears.emplace_back(rest);
                inbox.changed.notify_all();
            } else {
                SessionRequest request;
                request.kind = SessionRequest::Kind::clear;
                request.text = rest;
                batch.push_back(std::move(request));
                handOver();
            }
            continue;
        }
        if (!line.empty() && takeRequest(line, "RUNTOOL", rest)) {
            // Lines handed over are read whole before the next line is looked at.
            std::string_view name;
            std::optional<ShellAnswer> answer =
                takeRequest(rest, "5", name) ? runToolLines(name, in) : runToolAnswer(rest);
            const std::lock_guard lock(inbox.mutex);
            handOver();
            // An answer that no procedure waits for, or that is not one, has
            // nothing to go to.
            if (inbox.waiting && !inbox.answer)
                inbox.answer = std::move(answer);
            continue;
        }
        if (!line.empty()) {
            SessionRequest request = frame(line, in);
            request.number = ++read;
            batch.push_back(std::move(request));
        }
        if (!batch.empty() && !moreAtHand()) {
            const std::lock_guard lock(inbox.mutex);
            handOver();
        }
    }
    const std::lock_guard lock(inbox.mutex);
    handOver();
    inbox.ended = true;
}

}  // namespace

ShellSession::ShellSession(std::ostream& answers)
    : channel_(answers),
      terminal_(channel_),
      inbox_(std::make_unique<Inbox>())
{
    inbox_->channel = &channel_;
}

ShellSession::~ShellSession() = default;

int ShellSession::run(std::istream& requests, ProcedureRunner& runner)
{
    Inbox& inbox = *inbox_;
    {
        const std::lock_guard lock(inbox.mutex);
        inbox.requests.clear();
        inbox.ended = false;
        inbox.breakThrough.store(0);
    }
    // The reader must not flush the answers' stream (which cin is tied to):
    // only this thread writes it.
    std::ostream* const tied = requests.tie(nullptr);
    std::thread reader(readRequests, std::ref(requests), std::ref(inbox));
    Inbox* const previous = activeInbox.exchange(&inbox);
    for (;;) {
        SessionRequest request;
        {
            std::unique_lock lock(inbox.mutex);
            inbox.changed.wait(lock, [&] { return !inbox.requests.empty() || inbox.ended; });
            if (inbox.requests.empty())
                break;
            request = std::move(inbox.requests.front());
            inbox.requests.pop_front();
        }
        if (request.kind == SessionRequest::Kind::clear) {
            forgetJoinsAndDefines(request.text);
            continue;
        }
        inbox.running.store(request.number);
        int status = kRunFailed;
        if (inbox.broken(request.number))
            terminal_.message(procedureMessage(msg::kRequestStoppedByBreak, request.text));
        else
            status = serve(request, runner);
        inbox.running.store(0);
        channel_.sendLine(std::string(kEngineAnswerWord) + " DONE " + std::to_string(status == kRunSucceeded ? 0 : 1));
        // Nobody is left to answer: the requests still to come are not run.
        if (channel_.lost())
            break;
    }
    reader.join();
    activeInbox.store(previous);
    requests.tie(tied);
    return 0;
}

int ShellSession::serve(const SessionRequest& request, ProcedureRunner& runner)
{
    switch (request.kind) {
        case SessionRequest::Kind::ex:
            return runner.runFileWithParameters(request.text);
        case SessionRequest::Kind::command:
            return runner.runCommandLine(request.text);
        case SessionRequest::Kind::lines:
            return runner.runLines(request.lines, request.text);
        case SessionRequest::Kind::linesCut:
            // The lines were cut off: run none of them.
            terminal_.message(procedureMessage(msg::kLinesWithoutEnd, request.text));
            return kRunFailed;
        case SessionRequest::Kind::searchPath: {
            const bool set = request.text.empty() ? win::unsetEnvironmentVariable(win::env::ZOLPATH)
                                                  : win::setEnvironmentVariable(win::env::ZOLPATH, request.text);
            if (set)
                return kRunSucceeded;
            break;
        }
        case SessionRequest::Kind::serverInfo: {
            // Every server interface is reached through the ODBC driver manager; there is no
            // middleware (ZDX) here.
            const std::string name = win::upperCopy(win::trimBlanks(request.text));
            std::string why;
            if (name.empty() || name == "ZDX" || !odbc::driverManagerAvailable(why)) {
                channel_.sendLine(std::string(kEngineAnswerWord) + " SERVERINFO 0");
                return kRunSucceeded;
            }
            ServerInfo info;
            serverInfo(name, info);
            channel_.sendLine(std::string(kEngineAnswerWord) + " SERVERINFO 1\t" + info.server + "\t" + info.database +
                              "\t" + info.user);
            return kRunSucceeded;
        }
        case SessionRequest::Kind::clear:  // carried out by run() without an answer
        case SessionRequest::Kind::unknown:
            break;
    }
    terminal_.message(procedureMessage(msg::kEngineRequestNotKnown, request.text));
    return kRunFailed;
}

void forgetJoinsAndDefines(std::string_view fileName)
{
    clearDefineFileFields(win::trimBlanks(fileName));
    clearJoinsOf(win::trimBlanks(fileName));
}

bool breakRequested()
{
    const ShellSession::Inbox* inbox = activeInbox.load();
    if (inbox == nullptr)
        return false;
    const std::uint64_t running = inbox->running.load();
    return inbox->broken(running) || (running != 0 && inbox->channel->lost());
}

std::optional<ShellAnswer> waitForShell()
{
    ShellSession::Inbox* inbox = activeInbox.load();
    if (inbox == nullptr)
        return std::nullopt;
    const std::uint64_t running = inbox->running.load();
    if (running == 0)
        return std::nullopt;
    // The wait is open before zolshell hears of it, so that no answer can
    // come before it.
    {
        const std::lock_guard lock(inbox->mutex);
        inbox->waiting = true;
        inbox->answer.reset();
    }
    inbox->channel->sendLine(std::string(kEngineAnswerWord) + " RUNTOOL 1");
    std::optional<ShellAnswer> answer;
    {
        std::unique_lock lock(inbox->mutex);
        for (;;) {
            inbox->changed.wait(lock, [&] {
                return inbox->answer || !inbox->clears.empty() || inbox->ended || inbox->broken(running) ||
                       inbox->channel->lost();
            });
            if (inbox->clears.empty())
                break;
            std::vector<std::string> clears = std::exchange(inbox->clears, {});
            lock.unlock();
            for (const std::string& name : clears)
                forgetJoinsAndDefines(name);
            lock.lock();
        }
        answer = std::move(inbox->answer);
        inbox->answer.reset();
        inbox->waiting = false;
    }
    inbox->channel->sendLine(std::string(kEngineAnswerWord) + " RUNTOOL 0");
    return answer;
}

PasswordAnswer askForPassword()
{
    ShellSession::Inbox* inbox = activeInbox.load();
    if (inbox == nullptr)
        return {};
    const std::uint64_t running = inbox->running.load();
    if (running == 0)
        return {};
    {
        const std::lock_guard lock(inbox->mutex);
        inbox->passwordWaiting = true;
        inbox->passwordOutcome.reset();
        wipe(inbox->password);
    }
    inbox->channel->sendLine(std::string(kEngineAnswerWord) + " PASSWORD");
    PasswordAnswer answer{PasswordAnswer::Outcome::cancelled};
    std::unique_lock lock(inbox->mutex);
    inbox->changed.wait(lock, [&] { return inbox->passwordOutcome || inbox->ended || inbox->broken(running); });
    if (inbox->passwordOutcome == PasswordAnswer::Outcome::given) {
        answer.outcome = PasswordAnswer::Outcome::given;
        wipe(passwordStore());
        passwordStore().assign(inbox->password);
    }
    wipe(inbox->password);
    inbox->passwordOutcome.reset();
    inbox->passwordWaiting = false;
    return answer;
}

ValueAnswer askForValue(std::string_view name)
{
    ShellSession::Inbox* inbox = activeInbox.load();
    if (inbox == nullptr)
        return {};
    const std::uint64_t running = inbox->running.load();
    if (running == 0)
        return {};
    {
        const std::lock_guard lock(inbox->mutex);
        inbox->valueWaiting = true;
        inbox->valueAnswer.reset();
    }
    inbox->channel->sendLine(std::string(kEngineAnswerWord) + " VALUE " + std::string(name));
    std::unique_lock lock(inbox->mutex);
    inbox->changed.wait(
        lock, [&] { return inbox->valueAnswer || inbox->ended || inbox->broken(running) || inbox->channel->lost(); });
    ValueAnswer answer{ValueAnswer::Outcome::cancelled, {}};
    if (inbox->valueAnswer)
        answer = std::move(*inbox->valueAnswer);
    inbox->valueAnswer.reset();
    inbox->valueWaiting = false;
    return answer;
}

const std::string& enginePassword()
{
    return passwordStore();
}

bool enginePasswordSet()
{
    return !passwordStore().empty();
}

void clearEnginePassword()
{
    wipe(passwordStore());
}

}  // namespace zolva::engine
