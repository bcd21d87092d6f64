// Private initialisation files with the Windows profile rules: sections and
// keys compared without case, and comments and order kept when a value is written.
#pragma once

#include "platform/win/directories.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::win {

// The lines of one initialisation file and the rules that read and change them.
// A line is a section header "[name]", a key line "key=value", or anything
// else (blank lines, comments starting with ";", stray text), which is kept as
// it is. Names are compared without regard to ASCII case and with surrounding
// blanks dropped; values lose their surrounding blanks, quotes stay. Of two
// sections, or two keys in a section, with one name the first counts. Bytes are
// kept as they are: no code-page conversion happens here.
class Profile {
public:
    Profile() = default;
    // Lines may end in LF, CR LF or a lone CR.
    explicit Profile(std::string_view text);

    // The file text, every line ended by the line end the text was read with (LF for a new
    // text), and the end-of-file byte 0x1A behind it when the text had one.
    std::string text() const;

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Section names in file order, each once, spelt as first written.
    std::vector<std::string> sectionNames() const;
    // The key names of a section in file order, each once, spelt as first written.
    std::vector<std::string> keyNames(std::string_view section) const;

    // Sets the key's value where the key stands, else adds the key at the end of
    // its section (before the section's trailing blank lines), else adds the
    // section at the end. False, and nothing changed, when the names or the
    // value cannot be written as a line that reads back the same: an empty name,
    // a line end anywhere, "]" in a section name, "=" in a key name, or a key
    // name starting with ";" or "[".
    bool setValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes every line of that key from the section, so that it then reads as missing.
    void removeKey(std::string_view section, std::string_view key);
    // Removes every section of that name with all its lines.
    void removeSection(std::string_view section);

private:
    std::vector<std::string> lines_;
    std::string lineEnd_ = "\n";
    bool endOfFileByte_ = false;
};

// Where a profile file is: a name without a directory is in the Windows
// directory, where it is found without regard to case (a new file takes the
// name as given); any other name is used as it is.
PathResult profileFilePath(std::string_view file);

// The file's profile: empty when the file does not exist; none when it exists
// but cannot be read.
std::optional<Profile> loadProfile(std::string_view file);
// Writes the profile as the file, through a temporary file and a rename: on
// failure the old file stays as it was and the answer is false.
bool saveProfile(std::string_view file, const Profile& profile);

// One value, or none when the file, section or key is missing.
std::optional<std::string> profileString(std::string_view file, std::string_view section, std::string_view key);
std::vector<std::string> profileSectionNames(std::string_view file);
std::vector<std::string> profileKeyNames(std::string_view file, std::string_view section);
// A key's value as an integer: leading blanks, an optional sign, then the
// leading decimal digits; a value that does not start with a number gives 0, a
// missing key the default. Digits beyond the range wrap as in 32-bit arithmetic.
int profileInt(std::string_view file, std::string_view section, std::string_view key, int defaultValue);
// The same cut to 16 bits, for the settings that the system keeps as 16-bit words.
std::int16_t profileInt16(std::string_view file, std::string_view section, std::string_view key,
                          std::int16_t defaultValue);
// The single-change forms: each reads the file, changes it and writes it back
// (only when the text changed). False when the file could not be read or
// written, or the names or value were refused; the old file then stays as it was.
bool writeProfileString(std::string_view file, std::string_view section, std::string_view key, std::string_view value);
bool deleteProfileKey(std::string_view file, std::string_view section, std::string_view key);
bool deleteProfileSection(std::string_view file, std::string_view section);

// The Windows calls, with their buffer rules.
//
// GetPrivateProfileString copies the value, or the default (null meaning "",
// its trailing blanks dropped), and answers the count copied. A value longer
// than size - 1 is cut to size - 1. With a null section it copies the section
// names, with a null key the key names of the section, each followed by a NUL
// and the whole by a second NUL; the answer counts every byte but that last
// NUL. A list that does not fit is cut to size - 2 bytes and ended by two NULs,
// and the answer is size - 2.
std::size_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                    std::size_t size, const char* file);
// As profileInt; negative values come back negative.
int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file);
// As profileInt16.
std::int16_t GetPrivateProfileInt16(const char* section, const char* key, std::int16_t defaultValue, const char* file);
// Writes the value; a null value deletes the key, a null key the whole
// section. A null section (with null key and value) only asks that the file be
// up to date, which it always is here.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

}  // namespace zolva::win
