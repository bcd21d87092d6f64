// The record routines of the data browser: a data file described by a master, opened in the
// workbench's own process, read a record at a time through an offset index that grows as the
// file is read, and changed by writing a whole new copy beside it that then takes its place.
// The entry points are those of platform/records/browse_blocks.h.
#pragma once

#include <cstdint>

namespace zolva::engine {

// Called by a save after the new copy is written and synced, before it takes the old file's
// place; tests hold a save there. Null for none.
using SaveHook = void (*)();
void setBrowseSaveHook(SaveHook hook);

// The records the library has scanned in the open file of handle, and the offset marks it keeps
// for them (the index's size grows with the file by one mark per 256 records).
int64_t browseRecordsScanned(int32_t handle);
int64_t browseIndexMarks(int32_t handle);

}  // namespace zolva::engine
