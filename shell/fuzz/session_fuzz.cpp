// libFuzzer entry on the session file reader: each input is the file zolshell.ses, read into the
// workbench's histories. Whatever it read must be saved and read back unchanged.
#include "shell/session_store.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using zolva::shell::CSessionStore;
using zolva::shell::historyFileText;
using zolva::shell::historyFromFileText;
using zolva::shell::IsBlankList;

namespace {

namespace fs = std::filesystem;

// The scratch folder, made on the first call and removed at exit (it is never destroyed, so that
// the exit handler still has its name).
const fs::path& scratch()
{
    static const fs::path* folder = [] {
        std::string pattern = (fs::temp_directory_path() / "zolva-session-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return new fs::path(pattern);
    }();
    static const bool removed = [] {
        return std::atexit([] {
                   std::error_code ignored;
                   fs::remove_all(*folder, ignored);
               }) == 0;
    }();
    (void)removed;
    return *folder;
}

void write(const fs::path& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path file = scratch() / "zolshell.ses";
    write(file, data, size);
    std::array<QStringList, CSessionStore::kListCount> lists;
    {
        CSessionStore store(file.string());
        for (int id = 0; id < CSessionStore::kListCount; ++id)
            lists[static_cast<std::size_t>(id)] = store.GetList(id);
        // A history written out as a tool's text file reads back as it was.
        for (int id = 1; id < CSessionStore::kListCount; ++id) {
            const QStringList& list = store.GetList(id);
            const QStringList back = historyFromFileText(historyFileText(list));
            if (IsBlankList(list) ? !back.isEmpty() : back != list)
                std::abort();
        }
    }
    // The store saved on closing; the file it wrote reads back as what it held.
    CSessionStore reread(file.string());
    for (int id = 1; id < CSessionStore::kListCount; ++id)
        if (reread.GetList(id) != lists[static_cast<std::size_t>(id)])
            std::abort();
    return 0;
}
