// The runtime program: reads the settings file its marker names (NAME.SET beside it), finds the
// procedure of its EX line along the settings' paths and runs it with the engine program zavize
// beside it (else on PATH), whose exit status becomes its own.
#include "platform/win/environment.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

// The marker area Make EXE finds and overwrites with "ZVPDS ", backspace, tab, blank, the
// settings file's name and a NUL. Volatile, so that it is read from the program image at run
// time and kept as one copy in the file.
extern "C" {
__attribute__((used)) volatile char zolvaRuntimeMarker[31] = "PIKE_AND_HERON_AND_OWL_AND_ELK";
}

namespace {

constexpr char kPatchedHead[] = "ZVPDS \b\t ";

std::string markerText()
{
    std::string text;
    for (std::size_t i = 0; i < sizeof zolvaRuntimeMarker && zolvaRuntimeMarker[i] != '\0'; ++i)
        text += zolvaRuntimeMarker[i];
    return text;
}

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The file of that name in the folder, its name's case as written or, failing that, in any case.
std::optional<fs::path> findInFolder(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    const fs::path exact = folder / name;
    if (fs::is_regular_file(exact, error))
        return exact;
    const std::string wanted = upper(name);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (upper(entry.path().filename().string()) == wanted && entry.is_regular_file(error))
            return entry.path();
    }
    return std::nullopt;
}

struct Settings {
    std::string taskOrigin, dataOrigin, zolvaOrigin, procedure;
};

std::string trimmed(const std::string& text)
{
    const std::size_t a = text.find_first_not_of(" \t\r\n");
    const std::size_t b = text.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string{} : text.substr(a, b - a + 1);
}

bool readSettings(const fs::path& file, Settings& settings)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        const std::string head = upper(line.substr(0, std::min<std::size_t>(line.size(), 12)));
        if (head.rfind("SET ZOLEX=", 0) == 0)
            settings.taskOrigin = trimmed(line.substr(10));
        else if (head.rfind("SET ZOLDATA=", 0) == 0)
            settings.dataOrigin = trimmed(line.substr(12));
        else if (head.rfind("SET ZOLPATH=", 0) == 0)
            settings.zolvaOrigin = trimmed(line.substr(12));
        else if (head.rfind("EX ", 0) == 0)
            settings.procedure = trimmed(line.substr(3));
    }
    return true;
}

// The folders of an origin, relative ones taken from the program's folder.
void addFolders(const std::string& origin, const fs::path& base, std::vector<fs::path>& folders)
{
    for (const std::string& entry : zolva::win::splitSearchPath(origin)) {
        const fs::path folder(entry);
        folders.push_back(folder.is_absolute() ? folder : base / folder);
    }
}

std::optional<fs::path> findEngine(const fs::path& folder)
{
    std::error_code error;
    const fs::path beside = folder / "zavize";
    if (::access(beside.c_str(), X_OK) == 0 && fs::is_regular_file(beside, error))
        return beside;
    if (const char* path = std::getenv("PATH")) {
        std::string rest = path;
        std::size_t start = 0;
        while (start <= rest.size()) {
            const std::size_t end = std::min(rest.find(':', start), rest.size());
            const fs::path candidate =
                fs::path(rest.substr(start, end - start).empty() ? "." : rest.substr(start, end - start)) / "zavize";
            if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate, error))
                return candidate;
            start = end + 1;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int, char** argv)
{
    const char* self = argv[0] != nullptr ? argv[0] : "runtime";
    const std::string marker = markerText();
    if (marker.rfind(kPatchedHead, 0) != 0) {
        std::fprintf(
            stderr, "%s: this is the bare runtime stub; the packager's Make EXE makes a runtime program of it\n", self);
        return 2;
    }
    const std::string setName = marker.substr(sizeof kPatchedHead - 1);
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path folder = error ? fs::current_path() : program.parent_path();

    const std::optional<fs::path> setFile = findInFolder(folder, setName);
    Settings settings;
    if (!setFile || !readSettings(*setFile, settings)) {
        std::fprintf(stderr, "%s: the settings file %s cannot be read in %s\n", self, setName.c_str(), folder.c_str());
        return 2;
    }
    if (settings.procedure.empty()) {
        std::fprintf(stderr, "%s: %s names no procedure (its EX line)\n", self, setFile->c_str());
        return 2;
    }

    // The program's own folder first, so that a package copied elsewhere runs from where it lies.
    std::vector<fs::path> folders{folder};
    addFolders(settings.taskOrigin, folder, folders);
    addFolders(settings.dataOrigin, folder, folders);
    addFolders(settings.zolvaOrigin, folder, folders);
    std::string procedureName = settings.procedure;
    if (fs::path(procedureName).extension().empty())
        procedureName += ".ZEX";
    std::optional<fs::path> procedure;
    for (const fs::path& candidate : folders) {
        if ((procedure = findInFolder(candidate, procedureName)))
            break;
    }
    if (!procedure) {
        std::fprintf(stderr, "%s: the procedure %s is not found\n", self, procedureName.c_str());
        return 2;
    }
    const std::optional<fs::path> engine = findEngine(folder);
    if (!engine) {
        std::fprintf(stderr, "%s: the engine program zavize is not found beside it or on PATH\n", self);
        return 2;
    }

    // The engine finds data descriptions and data along ZOLPATH: the same folders, in order.
    std::string zolpath;
    for (const fs::path& entry : folders)
        zolpath += (zolpath.empty() ? "" : ";") + entry.string();
    if (const auto before = zolva::win::environmentVariable(zolva::win::env::ZOLPATH); before && !before->empty())
        zolpath += ";" + *before;
    zolva::win::setEnvironmentVariable(zolva::win::env::ZOLPATH, zolpath);

    const std::string enginePath = engine->string();
    const std::string procedurePath = procedure->string();
    std::vector<char*> arguments{const_cast<char*>(enginePath.c_str()), const_cast<char*>(procedurePath.c_str()),
                                 nullptr};
    // The engine takes this process's place, so its exit status is the program's.
    ::execv(enginePath.c_str(), arguments.data());
    std::fprintf(stderr, "%s: %s cannot be started: %s\n", self, enginePath.c_str(), std::strerror(errno));
    return 2;
}
