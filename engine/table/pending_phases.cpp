// The phases and phrase parsers this engine does not have yet: each refuses the request with
// message 9001 naming itself, so that no request passes for run.
#include "engine/table/entry_points.h"
#include "engine/table/library_frame.h"
#include "engine/table/phases.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "engine/blocks/reqsts.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/sspageblock.h"
#include "platform/engine/access_methods.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/common_phrases.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/settings.h"

namespace zolva::engine::table {
namespace {

// "REQUEST PHASE NOT AVAILABLE IN THIS ENGINE: %1", the insert naming the phase.
constexpr int32_t kPhaseNotAvailable = 9001;

}  // namespace

void refusePendingPhase(std::string_view phase)
{
    auto reqsts = blockOf<REQSTS>(ENGSLOTS);
    reqsts.setMessageNumber(kPhaseNotAvailable);
    rtMessage(kPhaseNotAvailable, phase);
    reqsts.setErrorByte(1);
}

namespace {

void refuse(std::string_view phase)
{
    refusePendingPhase(phase);
}

}  // namespace

// Without the styled layout the page settings are never changed, so there is nothing to keep
// or put back, and there is no output driver to choose: the report is plain.
void ssSavePageSetup() {}

void ssSelectStyledMode()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    page.setPageLength(static_cast<int16_t>(blockOf<SETPAR>(ENGSLOTS).pageLength()));
    page.setActive(0);
    // A report asked for in a style sheet cannot be written plain as if it were styled.
    const std::optional<std::string> sheet = settingValue("STYLESHEET");
    if (sheet && !sheet->empty() && *sheet != "OFF")
        refuse("STYLESHEET");
}

void ssRestorePageSetup()
{
    blockOf<SSPAGEBLOCK>(ENGSLOTS).setActive(0);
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

extern "C" {

void DMINIT() { zolva::engine::table::refuse("DMINIT"); }
void TABACT() { zolva::engine::table::refuse("TABACT"); }

void HOLPAR(const int16_t*, const int16_t*, int16_t* status)
{
    if (status)
        *status = 1;
    zolva::engine::table::refuse("HOLPAR");
}

}  // extern "C"
