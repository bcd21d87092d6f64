// The engine services of the binary HOLD extracts and the database description of HOLD FORMAT
// ZOLVA.
#include "platform/engine/hold_services.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/directories.h"

namespace zolva::engine {

namespace {

// Names and writes the files of a HOLD and gathers the description of a held database. The held
// directory and the planted command are process-wide state that callers set and take. A
// description runs from SETHMODE, which starts it afresh, through HOLDR5 and HOLDR1, which add
// segments and fields, to HOLDR2, which writes the master file; CLRHMODE then drops it. Names
// arrive padded with blanks and are trimmed before use.
std::string_view trimmedName(std::string_view name)
{
    const size_t end = name.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1);
}

std::string& plantedCommand()
{
    static std::string command;
    return command;
}

std::string& heldDirectory()
{
    static std::string directory = ".";
    return directory;
}

}  // namespace

std::string heldFilesDirectory()
{
    return heldDirectory();
}

void setHeldFilesDirectory(std::string directory)
{
    // An empty name becomes ".", the value the path builders test for when they leave a name
    // without a directory prefix.
    heldDirectory() = directory.empty() ? std::string(".") : std::move(directory);
}

void plantNextCommand(std::string_view command)
{
    plantedCommand() = std::string(command);
}

// The swap leaves the stored command empty, so a planted command is handed out once and a second
// call gets an empty text.
std::string takePlantedCommand()
{
    std::string command;
    command.swap(plantedCommand());
    return command;
}

// Ownership is told by the first line alone, which HOLDR2 writes as the mark. A file that cannot
// be opened gives an empty line, which is compared like any other.
bool writtenByHold(const std::string& masterPath)
{
    std::ifstream in(masterPath, std::ios::binary);
    std::string first;
    std::getline(in, first);
    // getline keeps the carriage return of a CRLF file, which would spoil the comparison.
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    return first == kHeldMasterMark;
}

// Joins name and type into a path: "SALES   " and "MAS" give "SALES.MAS", with the held directory
// in front unless that is ".". Separators, "..", a leading blank or a dot in the type give no
// path, which keeps the file inside the held directory.
std::optional<std::string> heldFilePath(std::string_view holdName, std::string_view type)
{
    const std::string_view name = trimmedName(holdName);
    const std::string_view extension = trimmedName(type);
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos ||
        name.find("..") != std::string_view::npos || name.front() == ' ' ||
        extension.find_first_of("/\\ .") != std::string_view::npos)
        return std::nullopt;
    std::string path(name);
    if (!extension.empty())
        path.append(".").append(extension);
    if (heldDirectory() != ".")
        path = heldDirectory() + "/" + path;
    return path;
}

// Appends one line to the named file, creating it when absent. A zero length succeeds without
// opening anything; a bad name or a failed write sets status 100.
void HOLDPC(int32_t length, std::string_view fileName, std::string_view text, int32_t& status)
{
    status = 0;
    if (length == 0)
        return;
    const std::string_view name = trimmedName(fileName);
    if (length < 0 || name.empty() || name.find_first_of("/\\") != std::string_view::npos ||
        name.find("..") != std::string_view::npos) {
        status = 100;
        return;
    }
    std::string path(name);
    if (heldDirectory() != ".")
        path = heldDirectory() + "/" + path;
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        status = 100;
        return;
    }
    // A length beyond the text is cut to the text's size, so the write stays within the buffer.
    const size_t size = std::min(static_cast<size_t>(length), text.size());
    const bool written = std::fwrite(text.data(), 1, size, file) == size && std::fputc('\n', file) != EOF;
    // fclose runs whatever the write gave, and its own result counts because buffered bytes may
    // fail only then.
    if (std::fclose(file) != 0 || !written)
        status = 100;
}

// The end is found before blanks are replaced, so padding never turns into inner characters. "NET
// PAY" padded to ten with inner '_' becomes "NET_PAY" and three blanks, and the answer is 7.
// Trailing NULs become blanks too.
int32_t STRIPB(std::span<char> text, char inner)
{
    size_t length = text.size();
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\0'))
        --length;
    for (size_t i = 0; i < length; ++i)
        if (text[i] == ' ')
            text[i] = inner;
    for (size_t i = length; i < text.size(); ++i)
        text[i] = ' ';
    return static_cast<int32_t>(length);
}

void IBM2LT(std::span<char> text)
{
    if (text.empty())
        return;
    // Source and target are the same buffer: the text is converted in place.
    win::OemToAnsiBuff(text.data(), text.data(), text.size());
}

int32_t worksheetDayNumber(int32_t year, int32_t month, int32_t day)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month's range is tested before it indexes kDays. 29 February 1900 is refused here, since
    // 1900 is not a leap year.
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return 0;
    // Days from 1 January 1900 (serial 1); the worksheets count a 29 February 1900, so every
    // later day is one further on.
    const auto days = [](int32_t y, int32_t m, int32_t d) {
        // Days since 1 March of year 0 (civil calendar).
        y -= m <= 2 ? 1 : 0;
        const int32_t era = y / 400;
        const int32_t yoe = y - era * 400;
        // Counting from March puts the leap day at the end of the year: 1 March gives 0, 1 January
        // gives 306.
        const int32_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe;
    };
    int32_t serial = days(year, month, day) - days(1900, 1, 1) + 1;
    // 28 February 1900 has serial 59 and stays; 1 March comes to 60 and moves to 61.
    if (serial >= 60)
        ++serial;
    return serial - 366;
}

// The database description gathered between SETHMODE and CLRHMODE.
namespace {

struct DescriptionField {
    std::string name, alias, format, title;
    bool indexed = false;
    bool missing = false;
};

struct DescriptionSegment {
    std::string name;
    std::string segtype;
    int32_t parent = 0;
    bool existing = false;
    std::vector<DescriptionField> fields;
};

struct Description {
    bool active = false;
    bool existing = false;
    std::string holdName, suffix;
    std::vector<DescriptionSegment> segments;
};

Description& description()
{
    static Description current;
    return current;
}

}  // namespace

// Discards any earlier description, then answers 1 when a master that HOLD did not write already
// stands under this name. HOLDR2 later reads the same flag to leave that file alone.
int32_t SETHMODE(std::string_view holdName, std::string_view suffix)
{
    Description& d = description();
    d = Description{};
    d.active = true;
    d.holdName = std::string(trimmedName(holdName));
    d.suffix = std::string(trimmedName(suffix));
    const auto path = heldFilePath(d.holdName, "MAS");
    std::error_code error;
    // A master an earlier HOLD wrote is HOLD's own: it is written again for the new columns.
    d.existing = path && std::filesystem::exists(*path, error) && !writtenByHold(*path);
    return d.existing ? 1 : 0;
}

// Drops the segments only; the names and flags set by SETHMODE remain.
void HOLDR()
{
    description().segments.clear();
}

void HOLDR4() {}

void HOLDR5(std::string_view segment, int32_t parent, std::string_view segtype)
{
    description().segments.push_back(
        {std::string(trimmedName(segment)), std::string(trimmedName(segtype)), parent, false, {}});
}

void HOLDR6()
{
    if (!description().segments.empty())
        description().segments.back().existing = true;
}

void HOLDR1(std::string_view field, std::string_view alias, std::string_view format, bool indexed,
            std::string_view title, bool missing)
{
    Description& d = description();
    // A field that comes before any segment opens a default one, so back() has something to refer
    // to.
    if (d.segments.empty())
        d.segments.push_back({"S1", "S0", 0, false, {}});
    d.segments.back().fields.push_back({std::string(trimmedName(field)), std::string(trimmedName(alias)),
                                        std::string(trimmedName(format)), std::string(trimmedName(title)), indexed,
                                        missing});
}

// Writes the gathered master. It answers 0 when written, and also when no description is active or
// an existing one is kept; 350 means an unusable name or a failed write.
int32_t HOLDR2()
{
    const Description& d = description();
    if (!d.active)
        return 0;
    // An existing database keeps its own description.
    if (d.existing)
        return 0;
    const auto path = heldFilePath(d.holdName, "MAS");
    if (!path)
        return 350;
    // The mark must be the first line, or the next SETHMODE would take this master for a foreign
    // one and keep it.
    std::string text = std::string(kHeldMasterMark) + "\nFILENAME=" + d.holdName + ", SUFFIX=" + d.suffix + ", $\n";
    std::string previous;
    for (const DescriptionSegment& segment : d.segments) {
        text += "SEGNAME=" + segment.name + ", SEGTYPE=" + (segment.segtype.empty() ? "S0" : segment.segtype);
        if (!previous.empty())
            text += ", PARENT=" + previous;
        text += ", $\n";
        for (const DescriptionField& field : segment.fields) {
            text += "FIELDNAME=" + field.name + ", ALIAS=" + field.alias + ", USAGE=" + field.format;
            if (field.indexed)
                text += ", FIELDTYPE=I";
            if (field.missing)
                text += ", MISSING=ON";
            if (!field.title.empty()) {
                std::string quoted;
                // A quote within the title is doubled, as it would otherwise end the text: DAY'S
                // becomes DAY''S.
                for (char c : field.title)
                    quoted += c == '\'' ? std::string("''") : std::string(1, c);
                text += ",\n   TITLE='" + quoted + "'";
            }
            text += ", $\n";
        }
        previous = segment.name;
    }
    auto file = win::FileReplacement::begin(*path);
    if (!file || !file.write(text) || !file.commit())
        return 350;
    return 0;
}

// Clears active as well, so a later HOLDR2 writes nothing until SETHMODE runs again.
void CLRHMODE()
{
    description() = Description{};
}

}  // namespace zolva::engine
