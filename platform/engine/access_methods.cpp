// The access-method answers of an engine that reads its flat files itself and server tables
// through ODBC: the database interfaces are typed by their row, and no read routine can be called.
#include "platform/engine/access_methods.h"

#include <algorithm>
#include <array>

#include "platform/win/names.h"

namespace zolva::engine {

namespace {

// The interfaces by row; the empty rows have no SQL connection.
constexpr std::array<std::string_view, 7> kInterfaces = {"SQLDBM", "",       "SQLORA", "SQLSYB",
                                                         "SYBASE", "SQLDBC", "SQLODBC"};

}  // namespace

void NTGTYP(std::string_view suffix, int32_t& type)
{
    type = -1;
    const std::string word = win::upperCopy(win::trimBlanks(suffix));
    for (size_t row = 0; row < kInterfaces.size(); ++row)
        if (!word.empty() && word == kInterfaces[row])
            type = static_cast<int32_t>(row);
}

std::string NTGSUF(int32_t type)
{
    if (type < 0 || static_cast<size_t>(type) >= kInterfaces.size())
        return {};
    return std::string(kInterfaces[static_cast<size_t>(type)]);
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
