// The LET verb of a procedure: "LET word = phrase; ...", LET on a line by itself with its
// definitions up to END, and LET CLEAR.
#include <string>
#include <vector>

#include "platform/engine/let_words.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure.h"
#include "platform/win/names.h"

namespace zolva::engine {

// Runs one LET statement. Text after the verb goes to parseLetLine, while a bare LET gathers the
// trimmed lines up to END for parseLetBlock. Either way the result is applied only when its error
// is empty, so a refused statement fails without reaching applyLetStatement.
int ProcedureRunner::runLet(std::span<const std::string> lines, std::size_t& index, const Place& place)
{
    std::string_view first = win::trimBlanks(lines[index]);
    first.remove_prefix(std::min<size_t>(first.size(), 3));  // LET
    const std::string rest(win::trimBlanks(first));
    ++index;
    LetStatement statement;
    if (rest.empty()) {
        std::vector<std::string> block;
        bool ended = false;
        readingLet_ = true;
        // The increment still runs once END is seen: with LET at index 4 and END at 7, index is
        // left at 8.
        for (; index < lines.size() && !ended; ++index) {
            if (!readLine(index)) {
                readingLet_ = false;
                return kRunFailed;
            }
            const std::string_view line = win::trimBlanks(lines[index]);
            // Only the first word counts, so a definition starting with ENDING does not close the
            // block.
            if (win::equalsNoCase(line.substr(0, line.find_first_of(" \t")), "END"))
                ended = true;
            else
                block.emplace_back(line);
        }
        readingLet_ = false;
        if (!ended) {
            fail(msg::kLetWithoutEnd, {}, place);
            return kRunFailed;
        }
        statement = parseLetBlock(block);
    } else {
        statement = parseLetLine(rest);
    }
    if (!statement.error.empty()) {
        fail(msg::kLetNotUnderstood, statement.error, place);
        return kRunFailed;
    }
    applyLetStatement(statement);
    return kRunSucceeded;
}

}  // namespace zolva::engine
