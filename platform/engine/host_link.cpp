// The engine's host link lines: LINK SET path takes up a link profile, LINK name takes up
// name.LNK found along the procedure path; this system has no transport to a host (no serial
// line, terminal-emulation board or host terminal protocol), so LINK name, LINK TALK and SCRIPT
// name end failed saying so, and nothing is sent anywhere. No password is asked for or kept.
#include "deploy/link/link_profile.h"
#include "platform/engine/master_lookup.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure.h"
#include "platform/win/names.h"

#include <fstream>
#include <sstream>
#include <utility>

namespace zolva::engine {
namespace {

// A path or name as written: surrounding blanks and one pair of double quotes go.
std::string unquoted(std::string_view text)
{
    text = win::trimBlanks(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

// The first word (blanks or tabs end it) and the rest after it.
std::pair<std::string_view, std::string_view> firstWord(std::string_view text)
{
    text = win::trimBlanks(text);
    const std::size_t end = text.find_first_of(" \t");
    if (end == std::string_view::npos)
        return {text, {}};
    return {text.substr(0, end), text.substr(end + 1)};
}

}  // namespace

int ProcedureRunner::runLinkLine(std::string_view verb, std::string_view arguments, const Place& place)
{
    const auto noTransport = [&] {
        fail(msg::kLinkNoTransport, linkDevice_.empty() ? std::string("NONE") : linkDevice_, place);
        return kRunFailed;
    };
    if (verb == "SCRIPT")
        return noTransport();
    const auto [first, rest] = firstWord(arguments);
    const std::string word = win::upperCopy(first);
    if (word == "TALK")
        return noTransport();
    std::string path;
    if (word == "SET") {
        path = unquoted(rest);
        if (path.empty()) {
            fail(msg::kLinkWithoutName, {}, place);
            return kRunFailed;
        }
    } else {
        // A profile named without a path is looked for where procedures are; LINK alone names
        // the workbench's default profile.
        std::string name = unquoted(arguments);
        if (name.empty())
            name = "zolshell";
        const std::size_t slash = name.rfind('/');
        if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
            name += ".LNK";
        const auto found = findProcedureFile(name, masterSearchPath());
        if (!found) {
            fail(msg::kLinkProfileNotFound, name, place);
            return kRunFailed;
        }
        path = *found;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        fail(msg::kLinkProfileNotFound, path, place);
        return kRunFailed;
    }
    std::ostringstream content;
    content << file.rdbuf();
    link::Profile profile;
    link::ReadError error;
    if (!profile.read(link::splitLines(content.str()), error)) {
        fail(msg::kLinkProfileFaulty, path + " LINE " + std::to_string(error.line) + ": " + error.reason, place);
        return kRunFailed;
    }
    linkProfile_ = path;
    linkDevice_ = profile.value(link::kDevice);
    terminal_.message(procedureMessage(msg::kLinkProfileTaken, link::describe(profile) + " (" + path + ")"));
    if (word == "SET")
        return kRunSucceeded;
    return noTransport();
}

}  // namespace zolva::engine
