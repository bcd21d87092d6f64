// The access-method answers of an engine that reads its flat files itself: no suffix has a
// generic read interface and no read routine can be called.
#include "platform/engine/access_methods.h"

#include <algorithm>

namespace zolva::engine {

void NTGTYP(std::string_view, int32_t& type)
{
    type = -1;
}

int32_t NTGTYP(std::string_view suffix)
{
    int32_t type = -1;
    NTGTYP(suffix, type);
    return type;
}

// A read routine would be a program of the user's or of a database interface; this engine
// loads none, so the request is refused rather than read by nothing.
void REFCH(std::string_view, int32_t& status)
{
    status = 1;
}

void TEXTSM(std::span<std::byte> scratch)
{
    std::fill(scratch.begin(), scratch.end(), std::byte{0});
}

void REFLNK(const GenericReadLink& link, int32_t& status)
{
    for (int32_t* out : {link.answer1, link.answer2, link.answer3})
        if (out)
            *out = 0;
    status = 1;
}

}  // namespace zolva::engine
