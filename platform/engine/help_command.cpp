// The HELP command of the engine program: the report library's HELPCT reads
// the words after HELP and shows the help file or the message they name.
#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure_library.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/reqsts.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"

#include <cstddef>
#include <string>

namespace zolva::engine {

int RequestRunner::runHelp(const EngineCommand&)
{
    return kHelpNotAvailable;
}

int LibraryRequestRunner::runHelp(const EngineCommand& command)
{
    const std::string place = linePlace(command.procedure, command.firstLine);
    const std::string why = loadLibrary();
    if (!why.empty()) {
        terminal_.message(procedureMessage(msg::kCommandNotAvailable, "HELP: " + why) + place);
        return kRunFailed;
    }
    if (!entries_.helpct)
        return kHelpNotAvailable;
    const std::string line = command.lines.empty() ? std::string() : command.lines.front();
    // The reader starts just past the word HELP.
    std::size_t start = line.find_first_not_of(" \t");
    start = start == std::string::npos ? line.size() : start;
    const std::size_t wordEnd = line.find_first_of(" \t", start);
    const std::size_t column = wordEnd == std::string::npos ? line.size() : wordEnd;
    REQSTS status = engineBlock<REQSTS>();
    status.setErrorByte(0);
    status.setMessageNumber(0);
    setRequestText({line}, 0, column);
    entries_.helpct();
    const bool failed = status.errorByte() != 0;
    status.setErrorByte(0);
    return failed ? kRunFailed : kRunSucceeded;
}

}  // namespace zolva::engine
