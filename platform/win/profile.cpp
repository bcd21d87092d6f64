// Private initialisation files with the Windows profile rules: sections and
// keys compared without case, and comments and order kept when a value is written.
#include "platform/win/profile.h"

#include "platform/win/dos_find.h"
#include "platform/win/names.h"
#include "platform/win/text_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zolva::win {

namespace {

// Keeps an initialisation file as a plain list of lines and works out what each line means anew at
// every lookup, so no index has to be kept in step with edits. Reads go from path to bytes to
// lines, then through the first section of the wanted name. The writing calls share one path: read
// the file, apply one change to the lines, and replace the file if the text differs. The
// buffer-style calls at the end turn null arguments into list, delete or default requests and pass
// the rest to the same functions.
constexpr std::string_view blanks = " \t";

bool isBlankLine(std::string_view line)
{
    return line.find_first_not_of(blanks) == std::string_view::npos;
}

// "other" covers blank lines, comments and text that fits no rule; lookups pass over such lines,
// and they go back to the file as they stand.
enum class LineKind { other, section, key };

// The views point into the line that was classified, so they hold only while that line lives and
// is unchanged. Take what is needed from them before editing or erasing the line.
struct LineParts {
    LineKind kind = LineKind::other;
    std::string_view name;
    std::string_view value;
    std::size_t equalsAt = 0;  // key lines: where the "=" stands
};

// The first character that is not a blank decides before any "=" is looked for, so ";a=1" is a
// comment and "[a=1]" a section. A key line splits at its first "=": "  Key = a=b " gives the name
// "Key", the value "a=b" and equalsAt 6.
LineParts classify(std::string_view line)
{
    LineParts parts;
    const auto text = trimBlanks(line);
    if (text.empty() || text.front() == ';') {
        return parts;
    }
    if (text.front() == '[') {
        // A header without its "]" names the section by the rest of the line.
        const auto inside = text.substr(1);
        parts.kind = LineKind::section;
        // Text behind the "]" is ignored, so "[a] x" is section "a". Without a "]", find answers
        // npos and substr takes the whole rest.
        parts.name = trimBlanks(inside.substr(0, inside.find(']')));
        return parts;
    }
    // Searched in the untrimmed line, since setValue uses the position to cut the stored line,
    // leading blanks included.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return parts;
    }
    parts.name = trimBlanks(line.substr(0, equals));
    // A line such as "=5" has no name to look up, so it stays "other" and is merely kept.
    if (parts.name.empty()) {
        return parts;
    }
    parts.kind = LineKind::key;
    parts.value = trimBlanks(line.substr(equals + 1));
    parts.equalsAt = equals;
    return parts;
}

// Either byte counts, because the constructor accepts CR and LF as line ends: a name or value
// holding one would come back as two lines.
bool holdsLineEnd(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A "]" within the name would end it early on the next read: "a]b" would come back as section "a".
bool writableSection(std::string_view name)
{
    return !name.empty() && !holdsLineEnd(name) && name.find(']') == std::string_view::npos;
}

// Expects a trimmed name, as setValue passes it; the tests of the first character would miss a ";"
// behind a blank. The test for empty must come first, since front() needs a character.
bool writableKey(std::string_view name)
{
    return !name.empty() && !holdsLineEnd(name) && name.find('=') == std::string_view::npos && name.front() != ';' &&
           name.front() != '[';
}

// The leading number of a value, wrapping as 32-bit arithmetic does.
std::int32_t leadingNumber(std::string_view value)
{
    // For a value of blanks only, find_first_not_of answers npos; min turns that into the size,
    // because substr throws on a start beyond the end.
    value = value.substr(std::min(value.size(), value.find_first_not_of(blanks)));
    bool negative = false;
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    // Unsigned, because overflow of a signed number is undefined while this wraps: "4294967297"
    // ends as 1.
    std::uint32_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') {
            break;
        }
        number = number * 10u + static_cast<std::uint32_t>(c - '0');
    }
    // Negating by subtraction from zero stays in unsigned arithmetic: "-5" becomes 4294967291,
    // which the cast turns into -5.
    if (negative) {
        number = 0u - number;
    }
    return static_cast<std::int32_t>(number);
}

// The file's bytes; none, with missing set when there is no such file.
std::optional<std::string> readFile(const std::string& path, bool& missing)
{
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only these two errors mean that there is no file. Any other, such as a refused
        // permission, leaves missing false, and changeProfile then declines to write.
        missing = errno == ENOENT || errno == ENOTDIR;
        return std::nullopt;
    }
    std::string text;
    char block[8192];
    while (true) {
        const ssize_t got = ::read(fd, block, sizeof block);
        // A signal interrupted the read before any byte came; that is no failure, so the read is
        // tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            // The part already read is dropped: a caller taking it for the whole file would write
            // it back shortened.
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        text.append(block, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

// The profile of a file for reading: a file that is missing or cannot be read
// reads as empty, as the Windows calls have it.
Profile profileForReading(std::string_view file)
{
    // Fit for lookups only. The result no longer tells an unreadable file from an empty one, so a
    // change must go through changeProfile, which keeps the two apart.
    auto profile = loadProfile(file);
    return profile ? std::move(*profile) : Profile();
}

// Reads the file, applies one change and writes the file back when its text changed.
template <typename Change>
bool changeProfile(std::string_view file, Change change)
{
    const PathResult path = profileFilePath(file);
    if (!path) {
        return false;
    }
    bool missing = false;
    const auto text = readFile(path.path, missing);
    if (!text && !missing) {
        // Writing over a file that could not be read would lose it.
        return false;
    }
    Profile profile(text ? *text : std::string());
    // Compared with the profile's own text rather than the bytes read, so a file with mixed line
    // ends is not rewritten merely because text() would make them alike.
    const std::string before = profile.text();
    // A refused change ends here, before anything is written.
    if (!change(profile)) {
        return false;
    }
    const std::string after = profile.text();
    // Deleting from a file that does not exist leaves the text empty, which counts as success and
    // creates no file.
    if (after == before && (!missing || after.empty())) {
        return true;
    }
    return static_cast<bool>(writeFileReplacing(path.path, after));
}

// size must be at least 1, which GetPrivateProfileString checks first; with 0 the subtraction
// would wrap to a huge count. "hello" with size 4 gives "hel" and the answer 3.
std::size_t copyString(std::string_view text, char* buffer, std::size_t size)
{
    const std::size_t count = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}

// The names "a" and "b" make a list of 4 bytes, each name with its NUL. A buffer of 5 takes it
// with the closing NUL and the answer is 4; a buffer of 4 gets "a" and three NULs, and the answer
// is 2. size must be at least 1.
std::size_t copyList(const std::vector<std::string>& names, char* buffer, std::size_t size)
{
    std::string list;
    for (const auto& name : names) {
        list += name;
        list += '\0';
    }
    if (list.empty()) {
        buffer[0] = '\0';
        if (size > 1) {
            buffer[1] = '\0';
        }
        return 0;
    }
    // Strictly less, to leave room for the second NUL behind the list.
    if (list.size() < size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return list.size();
    }
    // One byte cannot hold two NULs, and size - 2 below would wrap.
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

}  // namespace

Profile::Profile(std::string_view text)
{
    // An end-of-file byte after the last line is kept for the write, not read as a line.
    if (!text.empty() && text.back() == '\x1A') {
        // Must come before the split, or the byte would end up as a line of its own or as part of
        // the last one.
        text.remove_suffix(1);
        endOfFileByte_ = true;
    }
    // The file is written back with the line end its first line has.
    if (const auto end = text.find_first_of("\r\n"); end != std::string_view::npos) {
        // At a lone CR or LF the two-character comparison fails, also when it is the last byte,
        // and that single character becomes the line end. A text with no line end keeps the
        // default LF.
        lineEnd_ = text.compare(end, 2, "\r\n") == 0 ? "\r\n" : std::string(1, text[end]);
    }
    lines_ = splitTextLines(text);
}

// The last line gets a line end too, whether or not the text that was read had one there.
std::string Profile::text() const
{
    std::string text;
    for (const auto& line : lines_) {
        text += line;
        text += lineEnd_;
    }
    if (endOfFileByte_) {
        text += '\x1A';
    }
    return text;
}

namespace {

// Where the first section of a name stands: its header line and the lines
// after it up to the next header.
struct SectionPlace {
    std::size_t header;
    std::size_t end;
};

// end is one past the section's last line: for "[a]", "k=1", "; note", "[b]" a search for "a"
// gives header 0 and end 3. Both are plain indices into lines, so an insert or erase makes them
// out of date.
std::optional<SectionPlace> findSection(const std::vector<std::string>& lines, std::string_view name,
                                        std::size_t from = 0)
{
    for (std::size_t i = from; i < lines.size(); ++i) {
        const auto parts = classify(lines[i]);
        if (parts.kind != LineKind::section || !equalsNoCase(parts.name, name)) {
            continue;
        }
        std::size_t end = i + 1;
        while (end < lines.size() && classify(lines[end]).kind != LineKind::section) {
            ++end;
        }
        return SectionPlace{i, end};
    }
    return std::nullopt;
}

}  // namespace

// Only the first section of the name is searched, even if a later one of the same name has the
// key. A key line with nothing behind its "=" gives an empty string, which differs from the none
// of a missing key.
std::optional<std::string> Profile::value(std::string_view section, std::string_view key) const
{
    section = trimBlanks(section);
    key = trimBlanks(key);
    const auto place = findSection(lines_, section);
    if (!place) {
        return std::nullopt;
    }
    for (std::size_t i = place->header + 1; i < place->end; ++i) {
        const auto parts = classify(lines_[i]);
        if (parts.kind == LineKind::key && equalsNoCase(parts.name, key)) {
            // Copied out of the line, so the answer outlives a temporary profile such as the one
            // in profileString.
            return std::string(parts.value);
        }
    }
    return std::nullopt;
}

namespace {

// Adds name unless the list holds it already in some case: the first spelling stays.
void addOnce(std::vector<std::string>& names, std::string_view name)
{
    for (const auto& known : names) {
        if (equalsNoCase(known, name)) {
            return;
        }
    }
    names.emplace_back(name);
}

}  // namespace

std::vector<std::string> Profile::sectionNames() const
{
    std::vector<std::string> names;
    for (const auto& line : lines_) {
        const auto parts = classify(line);
        // A header "[]" is left out: in the NUL-separated list of copyList an empty name would
        // look like the end of the list.
        if (parts.kind != LineKind::section || parts.name.empty()) {
            continue;
        }
        addOnce(names, parts.name);
    }
    return names;
}

// A missing section and one without keys both give an empty list.
std::vector<std::string> Profile::keyNames(std::string_view section) const
{
    std::vector<std::string> names;
    const auto place = findSection(lines_, trimBlanks(section));
    if (!place) {
        return names;
    }
    for (std::size_t i = place->header + 1; i < place->end; ++i) {
        const auto parts = classify(lines_[i]);
        if (parts.kind != LineKind::key) {
            continue;
        }
        addOnce(names, parts.name);
    }
    return names;
}

bool Profile::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    section = trimBlanks(section);
    key = trimBlanks(key);
    // All checks come before the first edit, so a refusal leaves the lines untouched.
    if (!writableSection(section) || !writableKey(key) || holdsLineEnd(value)) {
        return false;
    }
    const std::string keyLine = std::string(key) + "=" + std::string(value);
    const auto place = findSection(lines_, section);
    if (!place) {
        // Sets the new section off with one blank line, unless the text is empty or already ends
        // in one.
        if (!lines_.empty() && !isBlankLine(lines_.back())) {
            lines_.emplace_back();
        }
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(keyLine);
        return true;
    }
    for (std::size_t i = place->header + 1; i < place->end; ++i) {
        auto& line = lines_[i];
        const auto parts = classify(line);
        if (parts.kind != LineKind::key || !equalsNoCase(parts.name, key)) {
            continue;
        }
        // The key keeps its spelling and the spacing around its "=".
        std::size_t valueAt = parts.equalsAt + 1;
        // With an empty value the text is cut right behind the "=", so no old spacing trails: "Key
        // = 5" becomes "Key = 7" for "7" but "Key =" for "".
        if (!value.empty()) {
            while (valueAt < line.size() && (line[valueAt] == ' ' || line[valueAt] == '\t')) {
                ++valueAt;
            }
        }
        line = line.substr(0, valueAt) + std::string(value);
        return true;
    }
    // Steps back over trailing blank lines so that the gap before the next header stays below the
    // new key. With "[a]", "k=1", "", "[b]" it moves from 3 to 2. The header bounds the walk, and
    // a trailing comment stops it, so the key then goes below the comment.
    std::size_t at = place->end;
    while (at > place->header + 1 && isBlankLine(lines_[at - 1])) {
        --at;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), keyLine);
    return true;
}

// Looks only in the first section of the name, the one that value() reads. A missing section or
// key changes nothing.
void Profile::removeKey(std::string_view section, std::string_view key)
{
    section = trimBlanks(section);
    key = trimBlanks(key);
    const auto place = findSection(lines_, section);
    if (!place) {
        return;
    }
    // Every copy of the key goes: a later one would otherwise show through.
    std::size_t end = place->end;
    for (std::size_t i = place->header + 1; i < end;) {
        const auto parts = classify(lines_[i]);
        if (parts.kind == LineKind::key && equalsNoCase(parts.name, key)) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            // The section shrinks with the erased line, and i stays because the next line has
            // moved into its place.
            --end;
        } else {
            ++i;
        }
    }
}

void Profile::removeSection(std::string_view section)
{
    section = trimBlanks(section);
    // Every section of the name goes: a later one would otherwise show through.
    while (const auto place = findSection(lines_, section)) {
        // Takes everything up to the next header, including comments written just above that
        // header. Each pass removes at least the header found, so the loop ends.
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(place->header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(place->end));
    }
}

PathResult profileFilePath(std::string_view file)
{
    if (file.empty()) {
        return {{}, "no profile file name was given"};
    }
    // Any "/" marks a path, used as given, so a relative one depends on the current directory.
    if (file.find('/') != std::string_view::npos) {
        return {std::string(file), {}};
    }
    PathResult directory = windowsDirectory();
    if (!directory) {
        return directory;
    }
    // The name is a DOS name: "ZAVIZE.INI" finds a zavize.ini already there.
    const auto onDisk = findNameNoCase(directory.path, file);
    directory.path = joinPath(directory.path, onDisk ? std::string_view(*onDisk) : file);
    return directory;
}

std::optional<Profile> loadProfile(std::string_view file)
{
    const PathResult path = profileFilePath(file);
    if (!path) {
        return std::nullopt;
    }
    bool missing = false;
    const auto text = readFile(path.path, missing);
    if (!text) {
        // Keeping the two cases apart lets a caller start a new file without overwriting one it
        // failed to read.
        return missing ? std::optional<Profile>(Profile()) : std::nullopt;
    }
    return Profile(*text);
}

// Writes without comparing, even when the text is the same; the single-change calls skip that
// write.
bool saveProfile(std::string_view file, const Profile& profile)
{
    const PathResult path = profileFilePath(file);
    return path && writeFileReplacing(path.path, profile.text());
}

// Each call reads the file again, as the other lookups by file name do. For many values, load one
// Profile and ask it.
std::optional<std::string> profileString(std::string_view file, std::string_view section, std::string_view key)
{
    return profileForReading(file).value(section, key);
}

std::vector<std::string> profileSectionNames(std::string_view file)
{
    return profileForReading(file).sectionNames();
}

std::vector<std::string> profileKeyNames(std::string_view file, std::string_view section)
{
    return profileForReading(file).keyNames(section);
}

int profileInt(std::string_view file, std::string_view section, std::string_view key, int defaultValue)
{
    const auto value = profileString(file, section, key);
    // The default stands in only for a missing key; a key that is there but empty gives 0.
    return value ? leadingNumber(*value) : defaultValue;
}

// A stored 40000 comes back as -25536, and 70000 as 4464.
std::int16_t profileInt16(std::string_view file, std::string_view section, std::string_view key,
                          std::int16_t defaultValue)
{
    // The low 16 bits, as the 16-bit call returned them.
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(profileInt(file, section, key, defaultValue))));
}

bool writeProfileString(std::string_view file, std::string_view section, std::string_view key, std::string_view value)
{
    return changeProfile(file, [&](Profile& profile) { return profile.setValue(section, key, value); });
}

// Answers true also when there was no such key, as long as the file could be read or does not
// exist.
bool deleteProfileKey(std::string_view file, std::string_view section, std::string_view key)
{
    return changeProfile(file, [&](Profile& profile) {
        profile.removeKey(section, key);
        return true;
    });
}

// As with deleteProfileKey, a section that is not there counts as deleted.
bool deleteProfileSection(std::string_view file, std::string_view section)
{
    return changeProfile(file, [&](Profile& profile) {
        profile.removeSection(section);
        return true;
    });
}

std::size_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                    std::size_t size, const char* file)
{
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    // A null file acts as an empty profile, so a request for a value still gets the default and a
    // list request an empty list.
    const Profile profile = file != nullptr ? profileForReading(file) : Profile();
    // The section is tested before the key, so a null section lists the sections whatever the key
    // is.
    if (section == nullptr) {
        return copyList(profile.sectionNames(), buffer, size);
    }
    if (key == nullptr) {
        return copyList(profile.keyNames(section), buffer, size);
    }
    if (const auto value = profile.value(section, key)) {
        return copyString(*value, buffer, size);
    }
    std::string_view fallback = defaultValue != nullptr ? defaultValue : "";
    // For "yes  " the last other character is at 2, so 3 are kept. For blanks only, npos + 1 wraps
    // to 0 and nothing is left.
    fallback = fallback.substr(0, fallback.find_last_not_of(blanks) + 1);
    return copyString(fallback, buffer, size);
}

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file)
{
    // Tested here because a string_view must not be made from a null pointer.
    if (section == nullptr || key == nullptr || file == nullptr) {
        return defaultValue;
    }
    return profileInt(file, section, key, defaultValue);
}

std::int16_t GetPrivateProfileInt16(const char* section, const char* key, std::int16_t defaultValue, const char* file)
{
    if (section == nullptr || key == nullptr || file == nullptr) {
        return defaultValue;
    }
    return profileInt16(file, section, key, defaultValue);
}

// The order of the null tests picks the action: a null key removes the section even when a value
// is given, and a null value is looked at only once there is a key.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file)
{
    if (file == nullptr) {
        return false;
    }
    if (section == nullptr) {
        // Nothing is held back between calls, so there is nothing to write out; a key or value
        // without a section is refused.
        return key == nullptr && value == nullptr;
    }
    if (key == nullptr) {
        return deleteProfileSection(file, section);
    }
    if (value == nullptr) {
        return deleteProfileKey(file, section, key);
    }
    return writeProfileString(file, section, key, value);
}

}  // namespace zolva::win
