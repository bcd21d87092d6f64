// The pause of a procedure for the workbench: a ZOLSHELL WORKBENCH line that the toolbar
// answers holds the procedure until zolshell says to go on, or to run a procedure first.
#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure.h"

#include "platform/engine/procedure_session.h"
#include "platform/win/names.h"

#include <string>
#include <vector>

namespace zolva::engine {
namespace {

std::vector<std::string_view> blankSeparatedWords(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t')
            ++at;
        if (at > start)
            words.push_back(text.substr(start, at - start));
    }
    return words;
}

}  // namespace

bool answersWorkbenchLine(std::string_view command)
{
    // The toolbar takes a WORKBENCH line with a verb and answers every verb but REPARSE,
    // which it carries out when the engine is idle (its verbs are matched as written).
    const std::vector<std::string_view> words = blankSeparatedWords(command);
    return words.size() >= 2 && win::equalsNoCase(words[0], "WORKBENCH") && words[1] != "REPARSE";
}

int ProcedureRunner::waitForWorkbench(std::string_view command, const Place& place)
{
    if (!answersWorkbenchLine(command))
        return kRunSucceeded;
    const std::optional<ShellAnswer> answer = waitForShell();
    if (!answer) {
        // Outside a session nobody answers and the procedure goes on; a break ends it here.
        if (!breakRequested())
            return kRunSucceeded;
        if (!breakTold_)
            fail(msg::kRequestStoppedByBreak, place.procedure, place);
        breakTold_ = true;
        return kRunFailed;
    }
    if (answer->flag == 2)
        return kRunSucceeded;
    // 5: the lines the shell handed over through the pipe run in place, as a LINES request
    // runs them, then this procedure goes on.
    if (answer->flag == 5)
        return runLines(answer->lines, answer->procedure);
    // 3 and 4: the procedure the workbench wrote runs in place, with the parameters a Run...
    // dialog put after its path, then this one goes on.
    return runPathWithParameters(answer->procedure, &place);
}

}  // namespace zolva::engine
