// The JOIN verb of a procedure: a statement on one line, or JOIN on a line by itself and the
// statement's words on the lines up to END; JOIN CLEAR name ... or *.
#include <string>

#include "platform/engine/join_list.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure.h"
#include "platform/win/names.h"

namespace zolva::engine {

int ProcedureRunner::runJoin(std::span<const std::string> lines, std::size_t& index, const Place& place)
{
    std::string text(win::trimBlanks(lines[index]));
    ++index;
    if (win::equalsNoCase(text, "JOIN")) {
        bool ended = false;
        for (; index < lines.size() && !ended; ++index) {
            if (!readLine(index))
                return kRunFailed;
            const std::string_view line = win::trimBlanks(lines[index]);
            std::string_view first = line.substr(0, line.find_first_of(" ,\t"));
            if (win::equalsNoCase(first, "END")) {
                ended = true;
                continue;
            }
            text += ' ';
            text += line;
        }
        if (!ended) {
            fail(msg::kJoinWithoutEnd, {}, place);
            return kRunFailed;
        }
    }
    const JoinParse parsed = parseJoin(text);
    if (!parsed.error.empty()) {
        fail(msg::kJoinNotTaken, parsed.error, place);
        return kRunFailed;
    }
    if (parsed.clear) {
        int status = kRunSucceeded;
        for (const std::string& name : parsed.clearNames)
            if (clearJoins(name) == 0 && name != "*") {
                fail(msg::kJoinNameNotKnown, name, place);
                status = kRunFailed;
            }
        return status;
    }
    if (const std::string problem = checkJoin(*parsed.statement); !problem.empty()) {
        fail(msg::kJoinNotTaken, problem, place);
        return kRunFailed;
    }
    addJoin(*parsed.statement);
    return kRunSucceeded;
}

}  // namespace zolva::engine
