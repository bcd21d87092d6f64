// Test support: makes a message file of given lines the engine's one for the
// life of the object, and puts the former choice ($ZOLVA_MESSAGES) back after.
#pragma once

#include "platform/engine/root_messages.h"
#include "tests/platform/engine/scoped_variable.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace zolva::engine::testing {

class ScopedMessageFile {
public:
    static constexpr const char* kVariable = "ZOLVA_MESSAGES";

    // With no contents the variable is only unset: the file beside the library is used.
    explicit ScopedMessageFile(const std::optional<std::string>& contents, const std::string& tag)
        : path_(contents ? std::filesystem::temp_directory_path() /
                               ("zolva-" + tag + "-" + std::to_string(::getpid()) + ".msg")
                         : std::filesystem::path()),
          variable_(kVariable, contents ? std::optional<std::string>(path_.string()) : std::nullopt)
    {
        if (contents)
            std::ofstream(path_, std::ios::binary) << *contents;
        reloadMessages();
    }
    ~ScopedMessageFile()
    {
        if (!path_.empty())
            std::filesystem::remove(path_);
    }
    ScopedMessageFile(const ScopedMessageFile&) = delete;
    ScopedMessageFile& operator=(const ScopedMessageFile&) = delete;

private:
    // Members go in reverse order: the variable gets its former value back
    // first, then the messages are loaded again from what it names.
    struct ReloadAfter {
        ~ReloadAfter() { reloadMessages(); }
    };
    ReloadAfter reload_;
    std::filesystem::path path_;
    ScopedVariable variable_;
};

}  // namespace zolva::engine::testing
