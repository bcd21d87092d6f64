// The engine's statistics transfer calls: the STAT_ operations of the transfer component
// libzolstat.so, loaded by name from the program's directory on the first open, and XTRMOT,
// which reports a component that cannot be loaded.
#pragma once

#include <cstdint>
#include <string>

namespace zolva::engine {

// As the component's own calls (platform/stattransfer/stat_transfer.h); the open answers false
// when the component cannot be loaded, and every other call then fails.
bool STAT_TRANSFEROPEN();
int16_t STAT_INITUSERDICTIONARY(const int16_t* count);
int16_t STAT_ADDUSERVARIABLE(const int32_t* index, const char* name, const int16_t* type, const int16_t* length,
                             const int16_t* options);
int16_t STAT_TRANSFERCREATEFILE(const int16_t* fileType, const char* name);
int16_t STAT_SETVARIABLEDATA(const int32_t* index, const void* data);
int16_t STAT_WRITERECORD();
int16_t STAT_TRANSFERCLOSE();
void STAT_GETERROR(char* text, int16_t* length);

// Reads a statistics file (kinds and calls as the component's STAT_READFILE); 1 when the
// component or its reader cannot be loaded (why in statTransferLoadError).
inline constexpr int16_t kStatReadSasTransportKind = 20;
inline constexpr int16_t kStatReadSpssPortableKind = 21;
inline constexpr int16_t kStatReadStataKind = 22;
using StatVariableCall = int (*)(void* context, int32_t index, const char* name, int16_t type, int32_t width);
using StatValueCall = int (*)(void* context, int32_t row, int32_t index, const char* text);
int16_t STAT_READFILE(const char* path, const int16_t* kind, void* context, StatVariableCall variable,
                      StatValueCall value);
const std::string& statTransferLoadError();

// XTRMOT(22, 40): the message that the transfer component cannot be loaded, with why.
void XTRMOT(int32_t component, int32_t reason);

// The module name the component is loaded by ("ZOLSTAT": libzolstat.so); tests may point the
// load at another directory.
void setStatTransferDirectory(const char* directory);

}  // namespace zolva::engine
