// The SQL command of a procedure: SQL kw SET word value, the server settings of an interface, and
// SQL kw DESCRIBE pattern, the masters of the tables of its data source.
#include <sstream>

#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure.h"
#include "platform/engine/server_settings.h"
#include "platform/engine/server_tables.h"
#include "platform/win/names.h"

namespace zolva::engine {

int ProcedureRunner::runSqlCommand(std::string_view arguments, const Place& place)
{
    std::istringstream in{std::string(arguments)};
    std::string interfaceName, verb, word;
    in >> interfaceName >> verb >> word;
    std::string value;
    std::getline(in, value);
    if (win::upperCopy(verb) == "DESCRIBE") {
        const std::string pattern = word + value;
        const DescribeOutcome outcome = describeServerTables(interfaceName, pattern.empty() ? "*" : pattern);
        for (const auto& [number, insert] : outcome.notices)
            terminal_.message(procedureMessage(number, insert));
        if (outcome.message != 0) {
            fail(outcome.message, outcome.insert, place);
            return kRunFailed;
        }
        return kRunSucceeded;
    }
    if (win::upperCopy(verb) != "SET" || word.empty()) {
        // Only the SET words are known; the rest of the line is not shown (it may hold a password).
        fail(msg::kSqlCommandNotAvailable, win::upperCopy(interfaceName + " " + verb), place);
        return kRunFailed;
    }
    const SqlSetOutcome outcome = runSqlSet(interfaceName, word, value);
    if (outcome.failed) {
        fail(outcome.message, outcome.insert, place);
        return kRunFailed;
    }
    terminal_.message(procedureMessage(outcome.message, outcome.insert));
    return kRunSucceeded;
}

}  // namespace zolva::engine
