// The installer of an install disk set ("vuvazov.bin", copied to the set as install.exe): reads
// install.ini beside it, and unpacks the archives of its file list, disk by disk, into the folder
// it is given (else the set's default folder), keeping each file's mode. A file that is there
// already is replaced only when the user says so (overwrite=ask); without a terminal to ask, it
// is kept.
#include <minizip/unzip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Installs in one pass: main reads the whole ini into InstallIni before it writes anything, then
// takes the file list in order, locating each archive with findArchive and handing it to unpack.
// The steps that can fail in detail put their reason in a shared string, which main prints before
// it exits with 1. The first failure stops the run, and files already moved into place stay there.
// Since a member is checked against what is in the folder, a file from an earlier archive also
// counts as already there for a later one.
struct InstallIni {
    std::map<std::string, std::string> install;      // the [install] section
    std::vector<std::pair<int, std::string>> files;  // [file list]: disk number, archive name
};

// The carriage return is in the set so that lines of a file with CRLF endings compare cleanly once
// getline has taken the newline.
std::string trimmed(std::string text)
{
    const auto first = text.find_first_not_of(" \t\r");
    // A text of blanks only must leave here, as substr throws when its start is npos.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Blanks outside the quotes go, those inside stay. The length test keeps a lone quote mark from
// serving as both ends.
std::string unquoted(std::string text)
{
    text = trimmed(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

bool readIni(const fs::path& path, InstallIni& ini, std::string& why)
{
    std::ifstream in(path);
    if (!in) {
        why = "cannot read " + path.string();
        return false;
    }
    std::string section;
    std::string line;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty())
            continue;
        if (line.front() == '[') {
            // The brackets stay in the name, and the comparisons below are exact, case included.
            // Lines under another heading, or before the first one, are ignored.
            section = line;
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = line.substr(equals + 1);
        if (section == "[install]") {
            // A key given twice keeps its last value.
            ini.install[key] = unquoted(value);
        } else if (section == "[file list]") {
            // The last comma parts name and number, so an archive name may itself hold commas.
            // "a=base.zip, 2" gives disk 2 and "base.zip"; the key is not used.
            const auto comma = value.rfind(',');
            if (comma == std::string::npos) {
                why = "file list line without a disk number: " + line;
                return false;
            }
            ini.files.emplace_back(std::atoi(value.c_str() + comma + 1), trimmed(value.substr(0, comma)));
        }
    }
    return true;
}

// The link in /proc names the running program wherever it was started from. Only when it cannot be
// read is argv[0] resolved, against the current folder.
fs::path ownFolder(const char* argv0)
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return (error ? fs::absolute(argv0) : self).parent_path();
}

// The archive of disk n: in the installer's own folder, else in the folder diskN beside it.
std::optional<fs::path> findArchive(const fs::path& own, int disk, const std::string& name)
{
    // With the installer in /media/disk1, disk 2 is looked for in /media/disk1 and then in
    // /media/disk2.
    for (const fs::path& candidate : {own / name, own.parent_path() / ("disk" + std::to_string(disk)) / name})
        if (fs::is_regular_file(candidate))
            return candidate;
    return std::nullopt;
}

bool askReplace(const fs::path& target)
{
    if (::isatty(STDIN_FILENO) == 0) {
        std::cerr << "kept (already there): " << target.string() << "\n";
        return false;
    }
    std::cout << "Replace " << target.string() << "? [y/N] " << std::flush;
    std::string answer;
    // End of input counts as no, like an empty answer.
    if (!std::getline(std::cin, answer))
        return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// Unpacks every member of the archive into the folder: each written under a temporary name and
// renamed into place when whole.
bool unpack(const fs::path& archive, const fs::path& folder, bool ask, std::string& why)
{
    unzFile zip = unzOpen64(archive.c_str());
    if (zip == nullptr) {
        why = "not a zip archive: " + archive.string();
        return false;
    }
    bool ok = true;
    for (int status = unzGoToFirstFile(zip); ok && status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            why = "damaged archive: " + archive.string();
            ok = false;
            break;
        }
        const std::string member(name);
        // Members are plain file names; anything that would leave the folder is refused.
        if (member.empty() || member.find('/') != std::string::npos || member == "." || member == "..") {
            why = "refused member name \"" + member + "\" in " + archive.string();
            ok = false;
            break;
        }
        const fs::path target = folder / member;
        // Without ask the question is never put and the file stays, with no message. The continue
        // still steps to the next member through the loop's own increment.
        if (fs::exists(target) && (!ask || !askReplace(target)))
            continue;
        // The temporary file lies in the target folder so that the rename stays within one file
        // system. Opening it for writing also empties one left by an interrupted run.
        const fs::path partial = folder / ("." + member + ".part");
        std::FILE* out = std::fopen(partial.c_str(), "wb");
        if (out == nullptr || unzOpenCurrentFile(zip) != UNZ_OK) {
            why = "cannot write " + target.string();
            if (out != nullptr)
                std::fclose(out);
            ok = false;
            break;
        }
        char buffer[32768];
        int got = 0;
        while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            if (std::fwrite(buffer, 1, static_cast<std::size_t>(got), out) != static_cast<std::size_t>(got))
                got = -1;
        // Zero means the member's data ended, a negative value that reading failed. Closing the
        // member is where minizip reports a checksum that does not match.
        const bool whole = got == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
        // Buffered bytes may be written only now, so the result counts. It is a statement of its
        // own so that the file is closed even when the member was not whole.
        const bool closed = std::fclose(out) == 0;
        // Archives made on Unix keep the file mode in the upper 16 bits. 0x81ED0000 gives 0100755,
        // and the mask drops the file type to leave 0755. A mode of 0 falls back to 0644 below.
        const mode_t mode = static_cast<mode_t>((info.external_fa >> 16) & 07777);
        // The mode is set before the rename, so the file appears under its final name with its
        // permissions in place. If a step up to the rename fails, an existing target is left as it
        // was.
        if (!whole || !closed || ::chmod(partial.c_str(), mode != 0 ? mode : 0644) != 0 ||
            std::rename(partial.c_str(), target.c_str()) != 0) {
            std::remove(partial.c_str());
            why = "cannot unpack " + member + " from " + archive.string();
            ok = false;
        }
    }
    // Failures inside the loop break out rather than return, so the archive is closed on those
    // paths too.
    unzClose(zip);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const fs::path own = ownFolder(argv[0]);
    InstallIni ini;
    std::string why;
    if (!readIni(own / "install.ini", ini, why)) {
        std::cerr << "install: " << why << "\n";
        return 1;
    }
    // Looking up a missing key adds it with an empty value, which the tests for empty here and
    // below rely on.
    std::string folder = argc > 1 ? argv[1] : ini.install["default_dir"];
    // No shell expands a path taken from the ini, so it is done here. With HOME=/home/u, "~/app"
    // becomes "/home/u/app", the slash coming from the rest of the text.
    if (folder.rfind("~/", 0) == 0 && std::getenv("HOME") != nullptr)
        folder = std::string(std::getenv("HOME")) + folder.substr(1);
    if (folder.empty()) {
        std::cerr << "install: no folder to install into\n";
        return 1;
    }
    std::error_code error;
    fs::create_directories(folder, error);
    // The folder's existence decides, not the error code, so a folder that was there before is as
    // good as a new one.
    if (!fs::is_directory(folder)) {
        std::cerr << "install: cannot make the folder " << folder << "\n";
        return 1;
    }
    if (!ini.install["title"].empty())
        std::cout << ini.install["title"] << "\n";
    if (!ini.install["copymessage"].empty())
        std::cout << ini.install["copymessage"] << "\n";
    // Any other value, or none, means that existing files are kept without a question.
    const bool ask = ini.install["overwrite"] == "ask";
    for (const auto& [disk, name] : ini.files) {
        const auto archive = findArchive(own, disk, name);
        if (!archive) {
            std::cerr << "install: disk " << disk << " (" << name << ") not found\n";
            return 1;
        }
        if (!unpack(*archive, folder, ask, why)) {
            std::cerr << "install: " << why << "\n";
            return 1;
        }
    }
    // Reached only when every listed archive was found and unpacked.
    if (!ini.install["finalmessage"].empty())
        std::cout << ini.install["finalmessage"] << "\n";
    return 0;
}
