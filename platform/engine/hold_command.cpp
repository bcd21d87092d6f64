// The engine program's HOLD, SAVE, SAVB and PCHOLD commands: the last report held again.
#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure.h"

#include <algorithm>
#include <array>

#include "platform/engine/hold_services.h"
#include "platform/win/names.h"

namespace zolva::engine {

namespace {

// "HOLD OPTIONS ARE NOT ALLOWED HERE": no report ran before the command.
// "WORD NOT RECOGNIZED OR GIVEN TWICE": a word of a request among the options.

// The words that would go on with the request in an ON TABLE phrase; a command takes none of
// them (AND joins options).
constexpr std::array<std::string_view, 14> kRequestWords = {"HEADING", "PRINT",   "LIST",    "SUM",  "WRITE",
                                                            "COUNT",   "COMPUTE", "ACROSS",  "BY",   "RANKED",
                                                            "ON",      "IF",      "FOOTING", "WHERE"};

}  // namespace

// The report library writes the last report's kept rows to the held file (holdAgain); a runner
// without it runs the last request again with the command as its ON TABLE phrase. Either reads
// what the report read: a command that could change that (SET, FILEDEF, USE ...) makes the runner
// forget the report.
int ProcedureRunner::holdLastReport(std::string_view line, std::string_view procedure, int lineNumber)
{
    const std::string_view text = win::trimBlanks(line);
    if (!lastReport_ || lastReport_->lines.empty()) {
        terminal_.message(procedureMessage(msg::kHoldNotHere, text.substr(0, text.find(' '))) +
                          linePlace(procedure, lineNumber));
        return kRunFailed;
    }
    // The options only: the command must not change the report it holds.
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const std::string_view word = rest.substr(0, std::min(rest.find(' '), rest.size()));
        rest.remove_prefix(word.size());
        if (std::find(kRequestWords.begin(), kRequestWords.end(), win::upperCopy(word)) != kRequestWords.end()) {
            terminal_.message(procedureMessage(msg::kWordNotRecognized, word) + linePlace(procedure, lineNumber));
            return kRunFailed;
        }
    }
    if (const int again = requests_.holdAgain(*lastReport_, text); again != kReoutputNotAvailable) {
        if (again != kRunSucceeded) {
            takePlantedCommand();
            return kRunFailed;
        }
        return runPlantedCommand(Place{procedure, lineNumber});
    }
    TableRequest request = *lastReport_;
    request.lines.insert(request.lines.end() - 1, "ON TABLE " + std::string(text));
    if (requests_.runTable(request) != kRunSucceeded) {
        takePlantedCommand();
        return kRunFailed;
    }
    return runPlantedCommand(Place{procedure, lineNumber});
}

bool ProcedureRunner::changesWhatReportsRead(std::string_view verb)
{
    constexpr std::array<std::string_view, 11> kVerbs = {"SET", "FILEDEF", "USE",    "DEFINE", "CD",    "DEL",
                                                         "DOS", "CREATE",  "MODIFY", "JOIN",   "IMPORT"};
    return std::find(kVerbs.begin(), kVerbs.end(), verb) != kVerbs.end();
}

int ProcedureRunner::runPlantedCommand(const Place& place)
{
    const std::string command = takePlantedCommand();
    constexpr std::string_view kEx = "EX ";
    if (!command.starts_with(kEx))
        return kRunSucceeded;
    return runNamed(win::trimBlanks(std::string_view(command).substr(kEx.size())), &place, {});
}

}  // namespace zolva::engine
