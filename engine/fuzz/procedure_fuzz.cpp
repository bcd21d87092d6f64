// libFuzzer entry on the procedure reader and the report engine behind it: each input is the text
// of a procedure, run in this process as the engine program runs a file (TABLE requests with their
// FOR, MULTI-PASS and HOLD phrases through TABCTL, SET, FILEDEF, USE and DEFINE through the command
// runner). It runs in a scratch copy of the sample application; the engine's blocks, tables and
// the scratch folder are put back after every run, so each input starts where the first did.
#include "engine/blocks/engslots.h"
#include "engine/blocks/work_pool.h"
#include "engine/output/output_passes.h"
#include "engine/entry_points.h"
#include "platform/engine/define_files.h"
#include "platform/engine/engine_commands.h"
#include "platform/engine/procedure.h"
#include "platform/engine/procedure_library.h"
#include "platform/engine/procedure_session.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/settings.h"
#include "platform/engine/wlib.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <strings.h>

namespace {

namespace fs = std::filesystem;
using namespace zolva::engine;

struct Silent final : EngineTerminal {
    void putLine(std::string_view) override {}
    void message(std::string_view) override {}
};

struct Scratch {
    fs::path root;
    fs::path work;                                               // the working directory of every run
    std::map<std::string, fs::file_time_type> samples;           // the sample files as copied
    std::vector<std::pair<int, std::vector<std::byte>>> blocks;  // the blocks as registered
};

Scratch& scratch()
{
    static Scratch s;
    return s;
}

void removeScratch()
{
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(ignored), ignored);
    fs::remove_all(scratch().root, ignored);
}

// Texts left out: an absolute path (a "/" after anything but a letter, a digit, "." or "_", and
// before a name), a drive, a home, a parent and CD (they leave the scratch folder; a
// "/" between words is a field's format or a division); ZOLSHELL and PASS lines (they wait for
// answers on standard input); GOTO (a jump back loops for as long as the procedure asks).
bool staysInScratch(std::string_view text)
{
    if (text.find_first_of("\\:~") != std::string_view::npos || text.find("..") != std::string_view::npos)
        return false;
    for (std::size_t at = text.find('/'); at != std::string_view::npos; at = text.find('/', at + 1)) {
        const auto inName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_'; };
        const bool opens = at == 0 || !inName(text[at - 1]);
        const char after = at + 1 < text.size() ? text[at + 1] : ' ';
        const bool name = inName(after) || after == '/' || after == '&' || after == '%' || after == '$';
        if (opens && name)
            return false;
    }
    for (std::size_t at = 0; at + 4 <= text.size(); ++at)
        if (::strncasecmp(text.data() + at, "GOTO", 4) == 0)
            return false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t\x1b");
        line = first == std::string_view::npos ? std::string_view{} : line.substr(first);
        for (const char* word : {"CD", "ZOLSHELL", "PASS"}) {
            const std::size_t n = std::char_traits<char>::length(word);
            if (line.size() >= n && ::strncasecmp(line.data(), word, n) == 0 &&
                (line.size() == n || line[n] == ' ' || line[n] == '\t'))
                return false;
        }
        start = end + 1;
    }
    return true;
}

std::vector<std::byte> blockCopy(int slot, std::size_t size)
{
    const std::byte* block = slotBlock(engineSlots(), slot);
    return {block, block + size};
}

// Puts back what a run may have changed: the files of the scratch folder, the blocks, the
// pool, the FILEDEF, USE and DEFINE FILE tables, the settings and the password.
void reset(const std::vector<std::string>& lines)
{
    Scratch& s = scratch();
    std::error_code ignored;
    fs::current_path(s.work, ignored);
    for (const fs::directory_entry& entry : fs::directory_iterator(s.work, ignored)) {
        const std::string name = entry.path().filename().string();
        const auto sample = s.samples.find(name);
        if (sample == s.samples.end())
            fs::remove_all(entry.path(), ignored);
        else if (fs::last_write_time(entry.path(), ignored) != sample->second || !entry.is_regular_file())
            fs::remove_all(entry.path(), ignored);
    }
    for (const auto& [name, time] : s.samples) {
        const fs::path target = s.work / name;
        if (!fs::exists(target, ignored)) {
            fs::copy_file(fs::path(ZOLVA_EXAMPLES) / name, target, ignored);
            fs::last_write_time(target, time, ignored);
        }
    }
    for (const std::string& line : lines) {
        const FiledefCommand filedef = parseFiledef(line);
        if (filedef)
            releaseFile(filedef.definition.ddname);
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && ::strncasecmp(line.c_str() + first, "DEFINE FILE ", 12) == 0) {
            std::string name = line.substr(first + 12);
            name = name.substr(0, name.find(' '));
            clearDefineFileFields(name);
        }
    }
    for (const char* master : {"SALES", "PRODUCTS", "EMPLOYEE", "JOBS", "LEDGER"})
        clearDefineFileFields(master);
    const std::vector<std::string> clearUse = {"USE CLEAR", "END"};
    runUseCommand(clearUse);
    for (const auto& [slot, bytes] : s.blocks)
        std::copy(bytes.begin(), bytes.end(), slotBlock(engineSlots(), slot));
    rtPoolReset();
    clearFileTexts();
    zolva::engine::output::resetOutputPasses();
    putSettingsDefaults();
    clearEnginePassword();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Scratch& s = scratch();
    std::string pattern = (fs::temp_directory_path() / "zolva-procedure-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    s.root = pattern;
    s.work = s.root / "work";
    fs::create_directories(s.work);
    // The engine's own folders (settings, private files) go inside the scratch folder too.
    for (const char* name : {"home", "config", "cache", "tmp"})
        fs::create_directories(s.root / name);
    ::setenv("HOME", (s.root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (s.root / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (s.root / "cache").c_str(), 1);
    ::setenv("ZOLVA_WINDIR", (s.root / "config").c_str(), 1);
    ::setenv("TMPDIR", (s.root / "tmp").c_str(), 1);
    ::setenv("ZOLPATH", s.work.c_str(), 1);
    for (const fs::directory_entry& entry : fs::directory_iterator(ZOLVA_EXAMPLES)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || ext == ".py" || ext == ".md")
            continue;
        const fs::path target = s.work / entry.path().filename();
        fs::copy_file(entry.path(), target);
        s.samples.emplace(entry.path().filename().string(), fs::last_write_time(target));
    }
    std::atexit(removeScratch);
    fs::current_path(s.work);
    ensureSettingsDefaults();
    for (const SlotMapEntry& entry : engineSlotMap())
        if (slotBlock(engineSlots(), entry.slot) && entry.slot != kWorkPoolSlot)
            s.blocks.emplace_back(entry.slot, blockCopy(entry.slot, entry.size));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (size > 4096 || !staysInScratch(text))
        return 0;
    const std::vector<std::string> lines = splitProcedureText(text);
    setTerminalDestination(TerminalKind::memory);
    {
        Silent terminal;
        DiscardingShellChannel shell;
        LibraryRequestRunner requests(terminal, LibraryEntries{ZVTABLE, TABCTL, HELPCT});
        EngineCommandRunner commands(terminal);
        ProcedureRunner runner(requests, commands, terminal, shell);
        runner.runLines(lines, "FUZZ");
    }
    closeTerminalDestination();
    reset(lines);
    return 0;
}
