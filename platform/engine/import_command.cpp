// The IMPORT verb of a procedure: the IMPORT line and its END line (import_files.cpp does the work).
#include <string>

#include "platform/engine/import_files.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure.h"
#include "platform/engine/settings.h"
#include "platform/win/names.h"

namespace zolva::engine {

int ProcedureRunner::runImport(std::span<const std::string> lines, std::size_t& index, const Place& place)
{
    const std::string text(win::trimBlanks(lines[index]));
    ++index;
    bool ended = false;
    for (; index < lines.size() && !ended; ++index) {
        if (!readLine(index))
            return kRunFailed;
        const std::string_view line = win::trimBlanks(lines[index]);
        if (line.empty())
            continue;
        if (!win::equalsNoCase(line, "END")) {
            fail(msg::kImportNotTaken, std::string(line), place);
            ++index;
            return kRunFailed;
        }
        ended = true;
    }
    if (!ended) {
        fail(msg::kImportWithoutEnd, {}, place);
        return kRunFailed;
    }
    const ImportCommand command = parseImport(text);
    if (!command.error.empty()) {
        fail(msg::kImportNotTaken, command.error, place);
        return kRunFailed;
    }
    const ImportOutcome outcome = importFile(command);
    if (outcome.message != 0) {
        fail(outcome.message, outcome.insert, place);
        return kRunFailed;
    }
    if (settingValue("MESSAGE").value_or("ON") == "ON")
        terminal_.putLine(" IMPORTED " + std::to_string(outcome.records) + " RECORDS INTO " + outcome.masterPath);
    return kRunSucceeded;
}

}  // namespace zolva::engine
