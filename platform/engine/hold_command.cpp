// The engine program's HOLD, SAVE, SAVB and PCHOLD commands: the last report held again.
#include "platform/engine/procedure.h"

#include "platform/win/names.h"

namespace zolva::engine {

namespace {

// "HOLD OPTIONS ARE NOT ALLOWED HERE": no report ran before the command.
constexpr int32_t kHoldNotHere = 26;

}  // namespace

// The last request runs again with the command as its ON TABLE phrase, so that its rows go to the
// held file and the options are read and refused as in a request.
int ProcedureRunner::holdLastReport(std::string_view line, std::string_view procedure, int lineNumber)
{
    const std::string_view text = win::trimBlanks(line);
    if (!lastReport_ || lastReport_->lines.empty()) {
        terminal_.message(procedureMessage(kHoldNotHere, text.substr(0, text.find(' '))) +
                          linePlace(procedure, lineNumber));
        return kRunFailed;
    }
    TableRequest request = *lastReport_;
    request.lines.insert(request.lines.end() - 1, "ON TABLE " + std::string(text));
    return requests_.runTable(request);
}

}  // namespace zolva::engine
