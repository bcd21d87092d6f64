// The AFM font metrics reader: tokens, the keyword table and the sections of the format, read
// into checked-heap records; afmFree releases them again.
#include "engine/style/afm_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/style/checked_heap.h"

namespace zolva::engine::style {
namespace {

// The 40 keywords in ascending byte order; their index is the keyword number, 40 is none.
enum Keyword {
    kwAscender,
    kwB,
    kwC,
    kwCC,
    kwCapHeight,
    kwComment,
    kwDescender,
    kwEncodingScheme,
    kwEndCharMetrics,
    kwEndComposites,
    kwEndFontMetrics,
    kwEndKernData,
    kwEndKernPairs,
    kwEndTrackKern,
    kwFamilyName,
    kwFontBBox,
    kwFontName,
    kwFullName,
    kwIsFixedPitch,
    kwItalicAngle,
    kwKP,
    kwKPX,
    kwL,
    kwN,
    kwNotice,
    kwPCC,
    kwStartCharMetrics,
    kwStartComposites,
    kwStartFontMetrics,
    kwStartKernData,
    kwStartKernPairs,
    kwStartTrackKern,
    kwTrackKern,
    kwUnderlinePosition,
    kwUnderlineThickness,
    kwVersion,
    kwW,
    kwWX,
    kwWeight,
    kwXHeight,
    kwNone
};
// The extra 41st entry pairs with kwNone. The search never compares against it, since its middle
// index stays below 40.
constexpr std::array<std::string_view, 41> kKeywords = {"Ascender",
                                                        "B",
                                                        "C",
                                                        "CC",
                                                        "CapHeight",
                                                        "Comment",
                                                        "Descender",
                                                        "EncodingScheme",
                                                        "EndCharMetrics",
                                                        "EndComposites",
                                                        "EndFontMetrics",
                                                        "EndKernData",
                                                        "EndKernPairs",
                                                        "EndTrackKern",
                                                        "FamilyName",
                                                        "FontBBox",
                                                        "FontName",
                                                        "FullName",
                                                        "IsFixedPitch",
                                                        "ItalicAngle",
                                                        "KP",
                                                        "KPX",
                                                        "L",
                                                        "N",
                                                        "Notice",
                                                        "PCC",
                                                        "StartCharMetrics",
                                                        "StartComposites",
                                                        "StartFontMetrics",
                                                        "StartKernData",
                                                        "StartKernPairs",
                                                        "StartTrackKern",
                                                        "TrackKern",
                                                        "UnderlinePosition",
                                                        "UnderlineThickness",
                                                        "Version",
                                                        "W",
                                                        "WX",
                                                        "Weight",
                                                        "XHeight",
                                                        ""};

// Binary search over the half-open range from low to high. For "WX" it probes 20 (KP), 30
// (StartKernPairs), 35 (Version), 38 (Weight) and then 37, which matches. Numbers, glyph names and
// unknown words come back as kwNone.
int keywordNumber(std::string_view token)
{
    int low = 0, high = kwNone;
    while (low < high) {
        const int middle = (low + high) / 2;
        const int order = token.compare(kKeywords[static_cast<size_t>(middle)]);
        if (order == 0)
            return middle;
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return kwNone;
}

// Zeroing the link after the release keeps a later pass over the same record from releasing the
// block twice. It serves for any kind of block, not just text.
void freeText(StyleLink& link)
{
    ssFreeMemory(link);
    link = 0;
}

// Walks pairCount entries, including those that were never filled from the stream, so the count
// must still be the one the array was allocated with and unread links must be zero.
void freePairs(AfmFont& font)
{
    if (font.pairs == 0)
        return;
    auto* entries = reinterpret_cast<AfmPair*>(ssBytes(font.pairs, 1));
    for (int i = 0; i < font.pairCount; ++i) {
        freeText(entries[i].first);
        freeText(entries[i].second);
    }
    freeText(font.pairs);
}

// Works from the inside out: piece names, then the piece array, then the composite's own name, and
// the composite array last, since each link is stored in the block released after it.
void freeComposites(AfmFont& font)
{
    if (font.composites == 0)
        return;
    auto* entries = reinterpret_cast<AfmComposite*>(ssBytes(font.composites, 1));
    for (int i = 0; i < font.compositeCount; ++i) {
        // A composite whose CC entry broke off, or whose piece array could not be allocated, has
        // no pieces here but may still own a name.
        if (entries[i].pieces != 0) {
            auto* pieces = reinterpret_cast<AfmPiece*>(ssBytes(entries[i].pieces, 1));
            for (int p = 0; p < entries[i].pieceCount; ++p)
                freeText(pieces[p].name);
            freeText(entries[i].pieces);
        }
        freeText(entries[i].name);
    }
    freeText(font.composites);
}

// A section's answer: the running result, or a stop that leaves at once.
constexpr int16_t kEndOfFile = kAfmEarlyEnd;
// Positive, so the d < 0 tests in run don't take it for an error, while run's loop condition still
// stops on it.
constexpr int16_t kFontEnd = 1;

// Parses one font in a single forward pass. run drives it: globals reads up to StartCharMetrics,
// then either characters or widths takes the metrics, then a loop hands kerning and composite
// sections to their methods. Token readers return false only at the end of input; bad values and
// failed allocations are recorded in refused_ and noMemory_ instead. The stream is not closed
// here, and a partly filled font stays linked for afmFree to release.
class Reader {
public:
    Reader(std::FILE* stream, int16_t flags) : stream_(stream), flags_(flags) {}
    int16_t run(StyleLink& fontLink);

private:
    // --- tokens ---
    bool token();
    std::string_view lineToken();
    // Passes over values without looking them up, so a glyph called B or C after N is not mistaken
    // for a keyword.
    bool skipTokens(int n)
    {
        for (int i = 0; i < n; ++i)
            if (!token())
                return false;
        return true;
    }
    bool integer(int16_t& value);
    bool real(double& value);
    bool text(StyleLink& target);
    bool lineText(StyleLink& target);
    StyleLink copy(std::string_view text);
    // --- sections ---
    int16_t globals();
    int16_t widths();
    int16_t characters();
    int16_t tracks();
    int16_t pairs();
    int16_t composites();
    template <class R>
    R* array(int16_t count, StyleLink& link);

    std::FILE* stream_;
    int16_t flags_;
    // Held across later allocations, as are the entry pointers in the section methods, so heap
    // blocks must not move while a font is being read.
    AfmFont* font_ = nullptr;
    std::string buffer_;
    // A view into buffer_, valid until the next token or lineToken call. Anything that has to last
    // longer must be copied first.
    std::string_view token_;
    // Set by copy, array and the ligature branch. The sections that store text test it after each
    // keyword and leave with kAfmNoMemory.
    bool noMemory_ = false;
    // Stays set once raised and does not stop the reading. run turns it into a parse error at the
    // end if nothing else went wrong.
    bool refused_ = false;  // a token over the limit, a code over 255, a bad number
};

// Splits "C 32 ; WX 278 ;" into C, 32, WX and 278. Line ends count as plain separators here, so an
// entry may run over several lines. Returns false only when no character is left before the end; a
// token cut short by the end of input still counts, and the next call reports the end.
bool Reader::token()
{
    int c = std::getc(stream_);
    // A comma is skipped only in front of a token; it does not end one, so "a,b" stays whole.
    while (c == ' ' || c == '\t' || c == '\n' || c == ',' || c == ';')
        c = std::getc(stream_);
    if (c == EOF)
        return false;
    buffer_.clear();
    bool overlong = false;
    // Reads on past the limit without storing, so that the rest of an overlong token does not come
    // back as a token of its own.
    while (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != ':' && c != ';') {
        if (buffer_.size() < static_cast<size_t>(kAfmTokenLimit))
            buffer_.push_back(static_cast<char>(c));
        else
            overlong = true;
        c = std::getc(stream_);
    }
    // Leading blanks and semicolons are already skipped, so the character found here is a colon,
    // which is returned alone.
    if (buffer_.empty()) {
        // A stop character met first is the token itself.
        buffer_.push_back(static_cast<char>(c));
    } else if (c != ':' && c != EOF) {
        // The pushed-back newline matters to lineToken: after a bare "Comment" at the end of a
        // line it then yields an empty text instead of swallowing the next line. A colon that ends
        // a token is consumed.
        std::ungetc(c, stream_);
    }
    // A token over the limit is refused, never kept cut off as if whole.
    if (overlong)
        refused_ = true;
    token_ = buffer_;
    return true;
}

// Takes the rest of the current line as one text, with inner blanks, commas and semicolons kept.
// It may be empty, and the end of input is not reported here but by the next token call.
std::string_view Reader::lineToken()
{
    int c = std::getc(stream_);
    while (c == ' ' || c == '\t')
        c = std::getc(stream_);
    buffer_.clear();
    while (c != EOF && c != '\n') {
        if (buffer_.size() < static_cast<size_t>(kAfmTokenLimit))
            buffer_.push_back(static_cast<char>(c));
        else
            refused_ = true;
        c = std::getc(stream_);
    }
    // The newline goes back for token to skip, so two lineToken calls in a row would not move on
    // to the next line.
    if (c != EOF)
        std::ungetc(c, stream_);
    token_ = buffer_;
    return token_;
}

// Only the end of input gives false. "12x" or 40000, which is above 32767, sets refused_, stores 0
// and returns true, so the caller keeps its place in the stream and reads on.
bool Reader::integer(int16_t& value)
{
    if (!token())
        return false;
    // strtol needs a terminated string, which a string_view does not promise.
    const std::string text(token_);
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno != 0 || v < INT16_MIN || v > INT16_MAX) {
        refused_ = true;
        value = 0;
    } else {
        value = static_cast<int16_t>(v);
    }
    return true;
}

// Follows the same contract as integer: a malformed or out-of-range number becomes 0 with refused_
// set, and false means the end of input.
bool Reader::real(double& value)
{
    if (!token())
        return false;
    const std::string text(token_);
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // strtod accepts words such as "inf" and "nan" as numbers, so the finiteness test is needed
    // besides the syntax and range checks.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) {
        refused_ = true;
        value = 0;
    }
    return true;
}

// Makes a heap block one byte longer than the text. The closing NUL is not written here, so the C
// string that afmText returns depends on ssGetMemory handing out zeroed bytes. An empty text still
// gets a one-byte block; a zero result therefore means that memory ran out.
StyleLink Reader::copy(std::string_view text)
{
    const StyleLink link = ssGetMemory(static_cast<int32_t>(text.size() + 1));
    if (link == 0) {
        noMemory_ = true;
        return 0;
    }
    if (!text.empty())
        std::memcpy(ssBytes(link, static_cast<int32_t>(text.size())), text.data(), text.size());
    return link;
}

// Releases the previous value first, so a key given twice keeps the later text. The target must
// hold zero or a live link on entry. Out of memory still returns true; callers learn of it from
// noMemory_.
bool Reader::text(StyleLink& target)
{
    if (!token())
        return false;
    ssFreeMemory(target);
    target = copy(token_);
    return true;
}

// Always returns true, as a line may be empty. If the input has ended, the caller's next token
// call finds that out.
bool Reader::lineText(StyleLink& target)
{
    ssFreeMemory(target);
    target = copy(lineToken());
    return true;
}

// Allocates at least one entry even for a count of zero. The link is then nonzero, which lets the
// sections tell a wanted but empty table from one that was not asked for. The result is null when
// the allocation fails.
template <class R>
R* Reader::array(int16_t count, StyleLink& link)
{
    const int32_t entries = count > 0 ? count : 1;
    link = ssGetMemory(static_cast<int32_t>(sizeof(R)) * entries);
    if (link == 0)
        noMemory_ = true;
    return reinterpret_cast<R*>(ssBytes(link, static_cast<int32_t>(sizeof(R)) * entries));
}

// Leaves right after StartCharMetrics, with the count that follows still unread for run to take.
// An unknown keyword marks a parse error but reading goes on, so one odd line does not cost the
// rest of the header.
int16_t Reader::globals()
{
    auto* g = styleRecord<AfmGlobals>(font_->globals);
    int16_t result = 0;
    for (;;) {
        if (!token())
            return kEndOfFile;
        const int keyword = keywordNumber(token_);
        // Without kAfmGlobals there is no record: tokens are dropped until one of the two closing
        // keywords, and unknown ones are not counted as errors.
        if (g == nullptr) {
            if (keyword == kwStartCharMetrics)
                return 0;
            if (keyword == kwEndFontMetrics)
                return kFontEnd;
            continue;
        }
        bool ok = true;
        switch (keyword) {
            case kwStartFontMetrics:
                ok = text(g->formatVersion);
                break;
            case kwFontName:
                ok = text(g->fontName);
                break;
            case kwWeight:
                ok = text(g->weight);
                break;
            case kwVersion:
                ok = text(g->version);
                break;
            case kwEncodingScheme:
                ok = text(g->encodingScheme);
                break;
            case kwFullName:
                lineText(g->fullName);
                break;
            case kwFamilyName:
                lineText(g->familyName);
                break;
            case kwItalicAngle: {
                double angle = 0;
                ok = real(angle);
                g->italicAngle = angle;
                break;
            }
            case kwIsFixedPitch:
                ok = token();
                // Only the exact word "false" gives 0; any other word counts as fixed pitch.
                if (ok)
                    g->fixedPitch = token_ == "false" ? 0 : 1;
                break;
            case kwFontBBox: {
                int16_t box[4] = {};
                // The && chain stops at the end of input, leaving the remaining values 0. A bad
                // number does not stop it, so the following values keep their places.
                ok = integer(box[0]) && integer(box[1]) && integer(box[2]) && integer(box[3]);
                g->llx = box[0], g->lly = box[1], g->urx = box[2], g->ury = box[3];
                break;
            }
            case kwUnderlinePosition: {
                int16_t v = 0;
                ok = integer(v);
                g->underlinePosition = v;
                break;
            }
            case kwUnderlineThickness: {
                int16_t v = 0;
                ok = integer(v);
                g->underlineThickness = v;
                break;
            }
            case kwCapHeight: {
                int16_t v = 0;
                ok = integer(v);
                g->capHeight = v;
                break;
            }
            case kwXHeight: {
                int16_t v = 0;
                ok = integer(v);
                g->xHeight = v;
                break;
            }
            case kwAscender: {
                int16_t v = 0;
                ok = integer(v);
                g->ascender = v;
                break;
            }
            case kwDescender: {
                int16_t v = 0;
                ok = integer(v);
                g->descender = v;
                break;
            }
            case kwComment:
            // Free text has to be taken as a line, or its words would be looked up as keywords.
            case kwNotice:
                lineToken();
                break;
            case kwStartCharMetrics:
                return result;
            case kwEndFontMetrics:
                return kFontEnd;
            default:
                result = kAfmParseError;
                break;
        }
        // Tested before ok, since the text readers return true even when their copy failed.
        if (noMemory_)
            return kAfmNoMemory;
        if (!ok)
            return kEndOfFile;
    }
}

// Fills the 256-entry width table, indexed by character code, from C and WX pairs. "C 32 ; WX 278
// ;" stores 278 at index 32, while "C -1 ; WX 300 ;" stores nothing, as an unencoded character has
// no slot.
int16_t Reader::widths()
{
    // 512 bytes are 256 entries of two bytes each. The pointer is null when no widths were asked
    // for, and the loop then only looks for the end of the section.
    auto* table = reinterpret_cast<int16_t*>(ssBytes(font_->widths, 512));
    int16_t result = 0;
    // Carried from a C to the WX that follows it, as the two arrive in separate passes of the
    // loop.
    int16_t code = 0;
    for (;;) {
        if (!token())
            return kEndOfFile;
        const int keyword = keywordNumber(token_);
        if (keyword == kwEndCharMetrics)
            return result;
        if (keyword == kwEndFontMetrics)
            return kFontEnd;
        if (table == nullptr)
            continue;
        bool ok = true;
        switch (keyword) {
            case kwC:
                ok = integer(code);
                break;
            case kwWX: {
                int16_t width = 0;
                ok = integer(width);
                // Codes above 255 have no place in the table: refused, nothing stored.
                if (code > 255)
                    result = kAfmParseError;
                else if (code >= 0)
                    table[code] = width;
                break;
            }
            case kwB:
                // The four box numbers are not needed here but must be consumed, or each would
                // reach the default branch and count as a parse error.
                ok = skipTokens(4);
                break;
            case kwL:
                ok = skipTokens(2);
                break;
            case kwN:
                ok = skipTokens(1);
                break;
            case kwComment:
                lineToken();
                break;
            case kwW:
                ok = skipTokens(2);
                // The two values are skipped to keep the place in the stream, but a W entry stores
                // no width here and makes the section answer with a parse error.
                result = kAfmParseError;
                break;
            default:
                result = kAfmParseError;
                break;
        }
        if (!ok)
            return kEndOfFile;
    }
}

// Builds one record for each C keyword; the keys after it fill that record until the next C. The
// chars array must already exist, which run sees to before the call.
int16_t Reader::characters()
{
    auto* entries = reinterpret_cast<AfmCharEntry*>(
        ssBytes(font_->chars, static_cast<int32_t>(sizeof(AfmCharEntry)) * std::max<int16_t>(font_->charCount, 1)));
    int16_t result = 0;
    int16_t started = 0;
    AfmCharEntry* current = nullptr;
    for (;;) {
        if (!token())
            return kEndOfFile;
        const int keyword = keywordNumber(token_);
        bool ok = true;
        int16_t value = 0;
        switch (keyword) {
            case kwC:
                ok = integer(value);
                // Guards the array, which holds just charCount entries. Leaving here hands the
                // rest of the section back to run's loop, which reports unknown tokens as parse
                // errors until it meets a keyword it knows.
                if (started >= font_->charCount) {
                    result = kAfmParseError;
                    return result;
                }
                // From here on the new entry is the target of WX, W, N, B and L. Before the first
                // C there is no target, and their values are read and dropped.
                current = entries + started++;
                current->code = value;
                break;
            case kwWX:
                ok = integer(value);
                if (current != nullptr)
                    current->xWidth = value;
                break;
            case kwW: {
                int16_t y = 0;
                ok = integer(value) && integer(y);
                if (current != nullptr)
                    current->xWidth = value, current->yWidth = y;
                break;
            }
            case kwN: {
                // Read into a local link first, so the name can be released when there is no entry
                // to own it. A second N for the same entry replaces the first.
                StyleLink name = 0;
                ok = text(name);
                if (current != nullptr) {
                    ssFreeMemory(current->name);
                    current->name = name;
                } else {
                    ssFreeMemory(name);
                }
                break;
            }
            case kwB: {
                int16_t box[4] = {};
                ok = integer(box[0]) && integer(box[1]) && integer(box[2]) && integer(box[3]);
                if (current != nullptr)
                    current->llx = box[0], current->lly = box[1], current->urx = box[2], current->ury = box[3];
                break;
            }
            // An entry can have several L keys, so each becomes a record in a linked list. Both
            // texts belong to the record once it is attached; until then they are released here on
            // failure.
            case kwL: {
                StyleLink successor = 0, ligature = 0;
                // If the input ends between the two names, the record is still attached with the
                // second link zero, so afmFree finds the first.
                ok = text(successor) && text(ligature);
                StyleLink link = 0;
                auto* record = current != nullptr && !noMemory_ ? ssNew<AfmLigature>(link) : nullptr;
                if (record == nullptr) {
                    if (current != nullptr)
                        noMemory_ = true;
                    ssFreeMemory(successor);
                    ssFreeMemory(ligature);
                    break;
                }
                record->successor = successor;
                record->ligature = ligature;
                // Walks to the end of the list to append, which keeps the ligatures in file order.
                // It follows the address of the link, so an empty list needs no case of its own.
                StyleLink* tail = &current->firstLigature;
                while (*tail != 0)
                    tail = &styleRecord<AfmLigature>(*tail)->next;
                *tail = link;
                break;
            }
            case kwComment:
                lineToken();
                break;
            case kwEndCharMetrics:
                // started cannot exceed charCount, so a difference means that fewer characters
                // came than the count promised.
                if (result == 0 && started != font_->charCount)
                    result = kAfmParseError;
                return result;
            case kwEndFontMetrics:
                return kFontEnd;
            default:
                result = kAfmParseError;
                break;
        }
        if (noMemory_)
            return kAfmNoMemory;
        if (!ok)
            return kEndOfFile;
    }
}

// Reads track kerning entries up to EndTrackKern; EndKernData is accepted as the end as well. When
// tracks were not asked for, entries is null and the loop only searches for the end.
int16_t Reader::tracks()
{
    auto* entries = reinterpret_cast<AfmTrack*>(
        ssBytes(font_->tracks, static_cast<int32_t>(sizeof(AfmTrack)) * std::max<int16_t>(font_->trackCount, 1)));
    int16_t result = 0, read = 0;
    for (;;) {
        if (!token())
            return kEndOfFile;
        const int keyword = keywordNumber(token_);
        if (keyword == kwEndTrackKern || keyword == kwEndKernData) {
            if (entries != nullptr && result == 0 && read != font_->trackCount)
                result = kAfmParseError;
            return result;
        }
        if (keyword == kwEndFontMetrics)
            return kFontEnd;
        if (entries == nullptr)
            continue;
        bool ok = true;
        switch (keyword) {
            case kwTrackKern: {
                if (read >= font_->trackCount)
                    return kAfmParseError;
                AfmTrack& t = entries[read++];
                int16_t degree = 0;
                double v[4] = {};
                ok = integer(degree) && real(v[0]) && real(v[1]) && real(v[2]) && real(v[3]);
                // The limit lies just under the largest float, so a value that passes still fits
                // when it is narrowed below.
                for (double x : v)
                    if (std::fabs(x) > 3.4e38)
                        result = kAfmParseError;
                t.degree = degree;
                t.minSize = static_cast<float>(v[0]), t.minKern = static_cast<float>(v[1]);
                t.maxSize = static_cast<float>(v[2]), t.maxKern = static_cast<float>(v[3]);
                break;
            }
            case kwComment:
                lineToken();
                break;
            default:
                result = kAfmParseError;
                break;
        }
        if (!ok)
            return kEndOfFile;
    }
}

// KPX gives a horizontal amount only and leaves y as allocated; KP gives both. "KPX A V -70"
// stores the names A and V and x = -70. Like tracks, it also ends at EndKernData.
int16_t Reader::pairs()
{
    auto* entries = reinterpret_cast<AfmPair*>(
        ssBytes(font_->pairs, static_cast<int32_t>(sizeof(AfmPair)) * std::max<int16_t>(font_->pairCount, 1)));
    int16_t result = 0, read = 0;
    for (;;) {
        if (!token())
            return kEndOfFile;
        const int keyword = keywordNumber(token_);
        if (keyword == kwEndKernPairs || keyword == kwEndKernData) {
            if (entries != nullptr && result == 0 && read != font_->pairCount)
                result = kAfmParseError;
            return result;
        }
        if (keyword == kwEndFontMetrics)
            return kFontEnd;
        if (entries == nullptr)
            continue;
        bool ok = true;
        switch (keyword) {
            case kwKP:
            case kwKPX: {
                if (read >= font_->pairCount)
                    return kAfmParseError;
                // The names are read straight into the entry, so a pair broken off by the end of
                // input or a failed allocation is still released by freePairs. That needs fresh
                // entries to start with zero links, because text releases the old value first.
                AfmPair& p = entries[read++];
                ok = text(p.first) && text(p.second) && integer(p.x);
                if (ok && keyword == kwKP)
                    ok = integer(p.y);
                break;
            }
            case kwComment:
                lineToken();
                break;
            default:
                result = kAfmParseError;
                break;
        }
        if (noMemory_)
            return kAfmNoMemory;
        if (!ok)
            return kEndOfFile;
    }
}

// Two levels of counting: started runs over the composites, filled over the pieces of the current
// one. "CC Aacute 2 ; PCC A 0 0 ; PCC acute 160 170 ;" opens an entry with pieceCount 2 and takes
// filled from 0 to 2; a third PCC would be a parse error.
int16_t Reader::composites()
{
    auto* entries = reinterpret_cast<AfmComposite*>(ssBytes(
        font_->composites, static_cast<int32_t>(sizeof(AfmComposite)) * std::max<int16_t>(font_->compositeCount, 1)));
    int16_t result = 0, started = 0, filled = 0;
    AfmComposite* current = nullptr;
    for (;;) {
        if (!token())
            return kEndOfFile;
        const int keyword = keywordNumber(token_);
        if (keyword == kwEndComposites) {
            if (entries != nullptr && result == 0 && started != font_->compositeCount)
                result = kAfmParseError;
            return result;
        }
        if (keyword == kwEndFontMetrics)
            return kFontEnd;
        if (entries == nullptr)
            continue;
        bool ok = true;
        switch (keyword) {
            case kwCC: {
                if (started >= font_->compositeCount)
                    return kAfmParseError;
                // When a new CC opens, the composite before it must have received as many pieces
                // as it declared.
                if (current != nullptr && filled != current->pieceCount)
                    result = kAfmParseError;
                current = entries + started++;
                filled = 0;
                int16_t count = 0;
                ok = text(current->name) && integer(count);
                // Leaves before anything is allocated, so pieces and pieceCount keep their initial
                // values and freeComposites releases just the name.
                if (!ok)
                    break;
                current->pieceCount = count < 0 ? 0 : count;
                array<AfmPiece>(current->pieceCount, current->pieces);
                break;
            }
            case kwPCC: {
                StyleLink name = 0;
                int16_t x = 0, y = 0;
                ok = text(name) && integer(x) && integer(y);
                // Also catches a PCC before the first CC. The name was read into a local link so
                // that it can be released when there is no slot for it.
                if (current == nullptr || filled >= current->pieceCount) {
                    ssFreeMemory(name);
                    result = kAfmParseError;
                    break;
                }
                AfmPiece& piece = reinterpret_cast<AfmPiece*>(
                    ssBytes(current->pieces, static_cast<int32_t>(sizeof(AfmPiece)) * current->pieceCount))[filled++];
                piece.name = name, piece.x = x, piece.y = y;
                break;
            }
            case kwComment:
                lineToken();
                break;
            default:
                result = kAfmParseError;
                break;
        }
        if (noMemory_)
            return kAfmNoMemory;
        if (!ok)
            return kEndOfFile;
    }
}

// Returns 0 or an error code. Parse errors are remembered while reading goes on, whereas
// kAfmNoMemory returns at once. fontLink keeps whatever was built in either case.
int16_t Reader::run(StyleLink& fontLink)
{
    buffer_.reserve(static_cast<size_t>(kAfmTokenLimit) + 1);
    font_ = ssNew<AfmFont>(fontLink);
    if (font_ == nullptr)
        return kAfmNoMemory;
    if ((flags_ & kAfmGlobals) != 0 && ssNew<AfmGlobals>(font_->globals) == nullptr)
        return kAfmNoMemory;
    int16_t d = globals();
    if (d == kAfmNoMemory)
        return d;
    // e holds the running error and d the latest answer, which also steers the flow. An early end
    // in e is final; any other error is replaced by a later one.
    int16_t e = d < 0 ? d : 0;
    // Folds a section's answer into the running error, as every step does.
    auto fold = [&e, &d] {
        if (e != kEndOfFile && d < 0)
            e = d;
    };
    if (d != kFontEnd && d != kEndOfFile) {
        int16_t count = 0;
        if (!integer(count)) {
            d = kEndOfFile;
        } else {
            font_->charCount = count < 0 ? 0 : count;
            // Character metrics take precedence: with both flags set the full entries are read and
            // the width table is not built. With neither flag, widths still runs, to skip over the
            // section.
            if ((flags_ & kAfmCharMetrics) != 0) {
                if (array<AfmCharEntry>(font_->charCount, font_->chars) == nullptr)
                    return kAfmNoMemory;
                d = characters();
            } else {
                if ((flags_ & kAfmWidths) != 0 && array<int16_t>(256, font_->widths) == nullptr)
                    return kAfmNoMemory;
                d = widths();
            }
            if (d == kAfmNoMemory)
                return d;
        }
    }
    fold();
    while (d != kFontEnd && d != kEndOfFile) {
        if (!token()) {
            d = kEndOfFile;
            break;
        }
        const int keyword = keywordNumber(token_);
        // Reads a section's count, and with its flag allocates its array.
        // A section given twice is a parse error; the later one replaces what the earlier stored.
        auto section = [&](int16_t flag, int16_t& countField, auto release, auto allocate, auto read) {
            int16_t count = 0;
            if (!integer(count))
                return kEndOfFile;
            // Without the flag the count is read past but not stored, and read finds a zero link
            // and skips the section.
            if ((flags_ & flag) != 0) {
                // The release has to come before countField changes, because freePairs and
                // freeComposites walk the old array by its old count. The allocate callbacks then
                // read the new count through font_.
                if (release())
                    refused_ = true;
                countField = count < 0 ? 0 : count;
                if (!allocate())
                    return kAfmNoMemory;
            }
            return read();
        };
        switch (keyword) {
            case kwStartTrackKern:
                d = section(
                    kAfmTracks, font_->trackCount,
                    [&] { return font_->tracks != 0 && (freeText(font_->tracks), true); },
                    [&] { return array<AfmTrack>(font_->trackCount, font_->tracks) != nullptr; },
                    [&] { return tracks(); });
                break;
            case kwStartKernPairs:
                d = section(
                    kAfmPairs, font_->pairCount, [&] { return font_->pairs != 0 && (freePairs(*font_), true); },
                    [&] { return array<AfmPair>(font_->pairCount, font_->pairs) != nullptr; }, [&] { return pairs(); });
                break;
            case kwStartComposites:
                d = section(
                    kAfmComposites, font_->compositeCount,
                    [&] { return font_->composites != 0 && (freeComposites(*font_), true); },
                    [&] { return array<AfmComposite>(font_->compositeCount, font_->composites) != nullptr; },
                    [&] { return composites(); });
                break;
            case kwStartKernData:
            // The kerning brackets carry nothing themselves. An EndKernData that tracks or pairs
            // has already taken as its own end does not arrive here.
            case kwEndKernData:
                break;
            case kwEndFontMetrics:
                d = kFontEnd;
                break;
            default:
                d = kAfmParseError;
                break;
        }
        // composites or pairs may have set noMemory_, so the flag is tested along with the answer
        // before the loop goes on.
        if (d == kAfmNoMemory || noMemory_)
            return kAfmNoMemory;
        fold();
    }
    // Covers the exit from the loop where the input ended between sections, since that break skips
    // fold.
    int16_t result = (e != kEndOfFile && d < 0) ? d : e;
    if (refused_ && result == 0)
        result = kAfmParseError;
    return result;
}

}  // namespace

// The link is set before parsing and is kept on failure, so the caller passes font to afmFree
// after an error too. The flags choose which tables are built; the others are still read past.
int16_t afmRead(std::FILE* stream, StyleLink& font, int16_t flags)
{
    font = 0;
    Reader reader(stream, flags);
    return reader.run(font);
}

// An absent text and an empty one both read as "". The pointer leads into the heap block and is
// good only until the font is freed.
const char* afmText(StyleLink text)
{
    if (text == 0)
        return "";
    return reinterpret_cast<const char*>(ssBytes(text, 1));
}

// Accepts a partly read font: tables that were never built have zero links and are passed over.
// The link comes by value, so the caller's own copy is not cleared and must not be used again.
void afmFree(StyleLink fontLink)
{
    auto* font = styleRecord<AfmFont>(fontLink);
    if (font == nullptr)
        return;
    if (auto* g = styleRecord<AfmGlobals>(font->globals)) {
        for (StyleLink* t : {&g->formatVersion, &g->fontName, &g->fullName, &g->familyName, &g->weight, &g->version,
                             &g->encodingScheme})
            freeText(*t);
        freeText(font->globals);
    }
    freeText(font->widths);
    if (font->chars != 0) {
        auto* entries = reinterpret_cast<AfmCharEntry*>(ssBytes(font->chars, 1));
        for (int i = 0; i < font->charCount; ++i) {
            freeText(entries[i].name);
            for (StyleLink l = entries[i].firstLigature; l != 0;) {
                auto* ligature = styleRecord<AfmLigature>(l);
                // Fetched before the record is released, as the link to the next ligature lies
                // inside it.
                const StyleLink next = ligature->next;
                freeText(ligature->successor);
                freeText(ligature->ligature);
                ssFreeMemory(l);
                l = next;
            }
        }
        freeText(font->chars);
    }
    freeText(font->tracks);
    freePairs(*font);
    freeComposites(*font);
    // Last, because the links to the other blocks are stored in this record.
    ssFreeMemory(fontLink);
}

}  // namespace zolva::engine::style
