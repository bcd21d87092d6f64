// CHECK STYLE: the check of a style sheet by the report library's SSCSTY.
#include "engine/blocks/engslots.h"
#include "engine/blocks/reqsts.h"

#include <algorithm>
#include "platform/engine/procedure_library.h"

namespace zolva::engine {

int LibraryRequestRunner::checkStyle(std::string_view name)
{
    TableRequest request;
    request.procedure = "CHECK STYLE";
    if (!load(request))
        return kRunFailed;
    if (entries_.zvtable(0, 0) != 1) {
        refuse(request, "libzvtable.so HAS NOT REGISTERED ITS BLOCK TABLE");
        return kRunFailed;
    }
    auto* check = reinterpret_cast<void (*)(int16_t, const char*)>(win::GetProcAddress(module_, "SSCSTY"));
    if (check == nullptr) {
        refuse(request, "libzvtable.so HAS NO ENTRY POINT SSCSTY");
        return kRunFailed;
    }
    // The check reports its error by number in REQSTS.
    REQSTS status = engineBlock<REQSTS>();
    status.setMessageNumber(0);
    check(static_cast<int16_t>(std::min<std::size_t>(name.size(), 80)), name.data());
    return status.messageNumber() != 0 ? kRunFailed : kRunSucceeded;
}

}  // namespace zolva::engine
