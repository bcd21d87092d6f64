// The font table over fontconfig: a name is known when the family fontconfig matches for it
// is the name's own or one its aliases reach, not the one it gives for an unknown name.
#include "platform/styletab/font_table.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <vector>

namespace zolva::styletab {
namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The library's own fontconfig configuration, so that a program that uses fontconfig itself
// (the workbench loads the engine's libraries) keeps its own; freed at the end of the program.
struct Config {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~Config()
    {
        if (config != nullptr)
            FcConfigDestroy(config);
    }
};

FcConfig* configuration()
{
    static const Config c;
    return c.config;
}

bool fontconfigReady()
{
    return configuration() != nullptr;
}

std::string upperTrimmed(std::string_view name)
{
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
        name.remove_suffix(1);
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The best match of a pattern after the configuration's substitutions.
Pattern match(Pattern pattern)
{
    if (!pattern || !fontconfigReady() || FcConfigSubstitute(configuration(), pattern.get(), FcMatchPattern) != FcTrue)
        return nullptr;
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(configuration(), pattern.get(), &result));
}

Pattern familyPattern(std::string_view family)
{
    Pattern pattern(FcPatternCreate());
    if (pattern)
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
    return pattern;
}

std::string text(const FcPattern* pattern, const char* object, int id = 0)
{
    FcChar8* value = nullptr;
    if (pattern == nullptr || FcPatternGetString(pattern, object, id, &value) != FcResultMatch || value == nullptr)
        return {};
    return reinterpret_cast<const char*>(value);
}

// The file fontconfig gives for a name that no font has: its fallback.
const std::string& fallbackFile()
{
    static const std::string file = text(match(familyPattern("zolva-no-such-family-kq7x")).get(), FC_FILE);
    return file;
}

// The family that answers the name, empty when only the fallback does.
std::string answeringFamily(const std::string& name)
{
    if (!fontconfigReady() || name.empty())
        return {};
    Pattern found = match(familyPattern(name));
    if (!found)
        return {};
    const std::string family = text(found.get(), FC_FAMILY);
    // A font lists its family in several names (languages, styles): any may be the one asked.
    for (int id = 0;; ++id) {
        const std::string other = text(found.get(), FC_FAMILY, id);
        if (other.empty())
            break;
        if (upperTrimmed(other) == name)
            return family;
    }
    if (text(found.get(), FC_FILE) == fallbackFile())
        return {};
    return family;
}

struct Table {
    std::vector<StyleFont> fonts;
    std::map<std::string, int16_t> byName;  // -1: asked before and unknown
};

Table& table()
{
    static Table t;
    return t;
}

}  // namespace

int16_t DGETFONTNUM(std::string_view name, int16_t /*deviceContext*/)
{
    const std::string wanted = upperTrimmed(name);
    Table& t = table();
    if (const auto it = t.byName.find(wanted); it != t.byName.end())
        return it->second;
    const std::string family = answeringFamily(wanted);
    int16_t number = -1;
    if (!family.empty() && t.fonts.size() < 32767) {
        t.fonts.push_back(StyleFont{wanted, family});
        number = static_cast<int16_t>(t.fonts.size() - 1);
    }
    t.byName.emplace(wanted, number);
    return number;
}

const StyleFont* SGETFONTFROMNUM(int16_t number)
{
    const Table& t = table();
    return number >= 0 && number < static_cast<int16_t>(t.fonts.size()) ? &t.fonts[static_cast<size_t>(number)]
                                                                        : nullptr;
}

std::optional<FontFace> fontFace(std::string_view family, int weight, bool italic)
{
    if (!fontconfigReady())
        return std::nullopt;
    Pattern pattern = familyPattern(family);
    if (!pattern)
        return std::nullopt;
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Outline fonts only: measuring scales them to any size.
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    Pattern found = match(std::move(pattern));
    const std::string file = text(found.get(), FC_FILE);
    if (file.empty())
        return std::nullopt;
    int index = 0;
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &index);
    return FontFace{file, index};
}

}  // namespace zolva::styletab
