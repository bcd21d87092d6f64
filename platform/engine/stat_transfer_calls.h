// The engine's statistics transfer calls: the STAT_ operations of the transfer component
// libzolstat.so, loaded by name from the program's directory on the first open, and XTRMOT,
// which reports a component that cannot be loaded.
#pragma once

#include <cstdint>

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

// XTRMOT(22, 40): the message that the transfer component cannot be loaded, with why.
void XTRMOT(int32_t component, int32_t reason);

// The module name the component is loaded by ("ZOLSTAT": libzolstat.so); tests may point the
// load at another directory.
void setStatTransferDirectory(const char* directory);

}  // namespace zolva::engine
