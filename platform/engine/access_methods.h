// The engine's access-method answers: which suffixes are database interfaces, which read
// routines are available, and the link of the generic interface. This engine reads flat files
// itself and server tables through ODBC, so it has no read routines to call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zolva::engine {

// NTGTYP: the database target type of an access-method suffix or FORMAT word (up to 8
// characters): the row of the interfaces reached through ODBC (SQLDBM 0, SQLORA 2, SQLSYB 3,
// SYBASE 4, SQLDBC 5, SQLODBC 6), -1 for any other word (ZDX and BTRIEVE have no connection).
void NTGTYP(std::string_view suffix, int32_t& type);
int32_t NTGTYP(std::string_view suffix);

// NTGSUF: the name of a database target type, blank for one NTGTYP does not give.
std::string NTGSUF(int32_t type);

// REFCH: status 0 when the read routine of the 8-character name (ZOLSAM, JOININT, GNTINT or a
// user routine named by the suffix) can be called, non-zero when it cannot. None can here.
void REFCH(std::string_view routine, int32_t& status);

// TEXTSM: prepares the data-source scratch block (slot 12) for the generic read interface.
void TEXTSM(std::span<std::byte> scratch);

// The places REFLNK links the generic read interface to.
struct GenericReadLink {
    std::span<std::byte> scratch;          // the data-source scratch block (slot 12)
    std::span<std::byte> segments;         // SEGTAB
    std::span<std::byte> fields;           // FLDTAB
    int32_t* answer1 = nullptr;            // int32 out
    std::span<std::byte> testArea;         // RETSTA +528
    std::span<std::byte> screeningChains;  // RETSTA +0
    std::span<std::byte> settings;         // SETPAR +16
    std::span<std::byte> requestWord;      // REQSTS +4
    int32_t marker = -999;                 // the int32 holding -999
    int32_t* answer2 = nullptr;            // int32 out
    std::span<std::byte> lineBuffer;       // LINBUF +0
    int32_t* answer3 = nullptr;            // int32 out
};
// REFLNK: links the generic read interface; status non-zero when it fails (always here, as
// there is no such interface).
void REFLNK(const GenericReadLink& link, int32_t& status);

}  // namespace zolva::engine
