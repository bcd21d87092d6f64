// ENCRYPT and DECRYPT of a procedure or data description file, over the encoding that the
// master-file reader shares (platform/records/encrypted_text.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/records/encrypted_text.h"

namespace zolva::engine {

// ENCRYPT and DECRYPT of one file: the file is replaced through a temporary file beside it. The
// answer is 0, or a message number with the insert for it.
struct EncryptionOutcome {
    std::int32_t message = 0;
    std::string insert;
};
EncryptionOutcome encryptFile(const std::string& path, bool encrypt);

}  // namespace zolva::engine
