// The refusal of what this engine does not have yet (message 9001 naming it, so that no such
// request passes for run), and small services the request phases share.
#include "engine/entry_points.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/blocks/reqsts.h"
#include "platform/engine/access_methods.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/common_phrases.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"

namespace zolva::engine::table {
namespace {

// "REQUEST PHASE NOT AVAILABLE IN THIS ENGINE: %1", the insert naming the phase.

}  // namespace

void refusePendingPhase(std::string_view phase)
{
    auto reqsts = blockOf<REQSTS>(ENGSLOTS);
    reqsts.setMessageNumber(msg::kPhaseNotAvailable);
    rtMessage(msg::kPhaseNotAvailable, phase);
    reqsts.setErrorByte(1);
}

// The symbol entries and code of the computed fields of a finished FILE part go back.
void releasePartSymbols()
{
    RLCSA("        ", 3, 7);
}

// Flat files have no generic read interface.
int32_t accessMethodType(std::string_view suffix)
{
    return NTGTYP(suffix);
}

// The engine program shows no message boxes; the terminal line written beside each box says
// the same.
void showMessageBox(std::string_view, std::string_view) {}

}  // namespace zolva::engine::table
