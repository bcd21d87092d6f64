// The file-sharing test of start-up: a record lock taken and given back on a
// scratch file, which tells whether files can be shared with locks.
#pragma once

#include <string>

namespace zolva::win {

struct SharingTest {
    bool present = false;
    std::string error;  // why not, when present is false
};

// Locks 4 bytes at offset 65535 of a new scratch file in directory (TEMP when
// empty) and unlocks them again; the file is removed at once.
SharingTest testFileSharing(const std::string& directory = {});

}  // namespace zolva::win
