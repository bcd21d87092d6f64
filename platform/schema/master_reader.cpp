// Reads a master file's declarations into its objects, checking keywords, values, the order of
// declarations and the segment tree; stops at the first error with its line and column.
#include <array>
#include <cassert>
#include <unordered_map>
#include <unordered_set>

#include "platform/schema/master_file.h"
#include "platform/schema/master_lexer.h"
#include "platform/schema/master_text.h"

namespace zolva::schema {

// Builds a master file's segment, field and define objects from its lexed declarations.
// CMASTERFILE::load clears the file, runs the reader and clears the file again when run() fails,
// so a failed load leaves an error and no half-built tree. run() passes each declaration to
// readDeclaration, which has its values checked by readAttributes and readValue, then links the
// finished object under its segment or file. The current segment, the segment names and the
// current segment's member names carry over from one declaration to the next, so declarations have
// to be taken in text order.
class MasterReader {
public:
    MasterReader(CMASTERFILE& file, std::span<const std::string> lines) : file_(file), lines_(lines) {}

    bool run()
    {
        LexResult lexed = lexMaster(lines_);
        // Declarations cut before a lexical error come first in the text: their errors win.
        for (const auto& d : lexed.declarations) {
            if (!readDeclaration(d))
                return false;
        }
        if (lexed.errorPos)
            return fail(*lexed.errorPos, lexed.errorText);
        if (!haveFile_)
            return fail({1, 1}, "NO FILENAME DECLARATION");
        // The error is placed at the end of the FILENAME declaration, where the first segment was
        // expected.
        if (file_.segments_.empty())
            return fail(fileEnd_, "NO SEGMENT DECLARATION");
        // Lines after the last declaration belong to no object, so the file itself keeps them.
        file_.trailingLines_.assign(lines_.begin() + static_cast<std::ptrdiff_t>(lexed.trailerFrom), lines_.end());
        return true;
    }

    // Forgets everything read, so that a failed file holds nothing half-read.
    static void reset(CMASTERFILE& file)
    {
        file.segments_.clear();
        file.trailingLines_.clear();
        // attributes_ must hold the leading attribute even in an empty file: readAttributes takes
        // the declaration's own keyword from attributes_[0].
        file.attributes_.assign(1, {Keyword::FILENAME, {}});
        file.sourceLines_.clear();
        file.leadingLines_.clear();
        file.trailing_.clear();
        file.sourcePos_ = {};
        file.changed_ = false;
        file.modified_ = false;
    }

    const MasterError& error() const { return error_; }

private:
    using ValuePlaces = std::array<SourcePos, static_cast<std::size_t>(Keyword::GROUP) + 1>;

    // Returns false in every case, so that a check can record its error and leave with one "return
    // fail(...)". The callers pass that false straight up to run(), so the first error is the one
    // kept.
    bool fail(SourcePos where, std::string text)
    {
        error_ = {where.line, where.column, std::move(text)};
        return false;
    }

    // The name maps are filled and searched through this one folding, so names that differ only in
    // case count as the same name.
    static std::string folded(std::string_view name) { return text::upperCopy(name); }

    static const char* kindText(DeclarationKind kind)
    {
        switch (kind) {
            case DeclarationKind::File:
                return "FILE";
            case DeclarationKind::Segment:
                return "SEGMENT";
            default:
                return "FIELD";
        }
    }

    void keepText(MasterDeclaration& target, const LexDeclaration& d)
    {
        auto at = [&](std::size_t i) { return lines_.begin() + static_cast<std::ptrdiff_t>(i); };
        target.sourceLines_.assign(at(d.firstLine), at(d.lastLine + 1));
        target.leadingLines_.assign(at(d.leadingFrom), at(d.firstLine));
        target.trailing_ = d.trailing;
        target.sourcePos_ = d.start;
        target.changed_ = false;
    }

    // The value of one attribute, checked for its keyword; empty values are kept as absent.
    bool readValue(Keyword keyword, const LexValue& v, std::string& value)
    {
        if (keyword == Keyword::ACCEPT) {
            value = v.raw;  // the ACCEPT syntax quotes its own items
            return true;
        }
        // A value that is not one whole quoted string may still contain a quote, and both ways are
        // errors: a quote after other text, or a quoted string followed by more text. The second
        // needs the closing quote to be found first, to place the error behind it.
        if (!v.quoted) {
            if (std::size_t q = v.raw.find('\''); q != std::string::npos) {
                if (q != 0)
                    return fail(v.at(q), "UNEXPECTED QUOTE");
                std::size_t close = 1;
                while (close < v.raw.size()) {
                    if (v.raw[close] == '\'') {
                        // Two quotes in a row stand for one quote inside the string and do not
                        // close it. In 'A''B' C the scan skips offsets 2 and 3, stops at the quote
                        // at offset 5, and the error is placed at offset 6.
                        if (close + 1 < v.raw.size() && v.raw[close + 1] == '\'') {
                            close += 2;
                            continue;
                        }
                        break;
                    }
                    ++close;
                }
                return fail(v.at(close + 1), "TEXT AFTER CLOSING QUOTE");
            }
        }
        value = v.text;
        // An empty value passes for every keyword that gets here, so the checks below can rely on
        // at least one character.
        if (value.empty())
            return true;
        std::size_t shift = v.quoted ? 1 : 0;  // offsets in the text are one past the opening quote
        switch (keyword) {
            case Keyword::USAGE:
            case Keyword::ACTUAL: {
                auto check = keyword == Keyword::USAGE ? checkUsage(value) : checkActual(value);
                if (!check.ok)
                    return fail(v.at(check.errorOffset + shift), "INVALID " + std::string(keywordName(keyword)) + " " +
                                                                     text::forMessage(value) + ": " + check.error);
                return true;
            }
            case Keyword::MISSING:
            case Keyword::ENCRYPT:
            case Keyword::GROUP:
                if (!equalsNoCase(value, "ON") && !equalsNoCase(value, "OFF"))
                    return fail(v.start, std::string(keywordName(keyword)) + " MUST BE ON OR OFF");
                return true;
            case Keyword::FIELDTYPE:
                if (!equalsNoCase(value, "I"))
                    return fail(v.start, "FIELDTYPE MUST BE I");
                return true;
            case Keyword::SEGTYPE:
                // The same classification that SETSEGTYPE uses, so a type refused in a file is
                // also refused by the setter.
                if (CMASTERSEGMENT::segmentTypeCode(value) < 0)
                    return fail(v.start, "INVALID SEGTYPE " + text::forMessage(value));
                return true;
            default:
                return true;
        }
    }

    // A positional value whose first word is a keyword and more text follows: a missing "=".
    bool checkMissingEquals(const LexValue& v)
    {
        if (v.quoted)
            return true;
        std::size_t i = 0;
        while (i < v.raw.size() && text::isLetter(v.raw[i]))
            ++i;
        if (i == 0 || i >= v.raw.size() || !text::isBlank(v.raw[i]))
            return true;
        std::string_view word(v.raw.data(), i);
        if (!findKeyword(word))
            return true;
        return fail(v.at(i), "MISSING = AFTER " + text::upperCopy(word));
    }

    // Fills target's attributes from the items. Item 0 is the declaration's own keyword, already
    // matched by readDeclaration, and goes into attributes_[0]; the others are appended in the
    // order written. places receives the start of each value by keyword, for errors that are found
    // later.
    bool readAttributes(const LexDeclaration& d, DeclarationKind kind, MasterDeclaration& target, ValuePlaces& places)
    {
        static constexpr std::array<Keyword, 3> kPositional{Keyword::ALIAS, Keyword::USAGE, Keyword::ACTUAL};
        // Starts with the declaration's own keyword, so repeating it later in the same declaration
        // is a duplicate too.
        std::vector<Keyword> seen{target.attributes_[0].keyword};
        std::size_t positional = 0;
        target.attributes_.resize(1);
        for (std::size_t i = 0; i < d.items.size(); ++i) {
            const LexItem& item = d.items[i];
            Keyword keyword = target.attributes_[0].keyword;
            SourcePos where = item.hasKeyword ? item.keywordPos : item.value.start;
            if (i > 0 && item.hasKeyword) {
                auto found = findKeyword(item.keyword);
                if (!found)
                    return fail(item.keywordPos, "UNKNOWN ATTRIBUTE " + text::upperCopy(item.keyword));
                keyword = *found;
                if (!keywordAllowed(kind, keyword))
                    return fail(item.keywordPos,
                                std::string(keywordName(keyword)) + " IS NOT AN ATTRIBUTE OF A " + kindText(kind));
            } else if (i > 0) {
                if (item.value.raw.empty()) {
                    // An empty value between commas leaves its positional place empty.
                    if (kind == DeclarationKind::Field && positional < kPositional.size())
                        ++positional;
                    continue;
                }
                if (!checkMissingEquals(item.value))
                    return false;
                if (kind != DeclarationKind::Field) {
                    // For a file or segment a bare word cannot be a value, so a lone keyword is
                    // reported as lacking its "=" and anything else as lacking its keyword.
                    if (auto bare = findKeyword(item.value.raw); bare && !item.value.quoted)
                        return fail(item.value.at(item.value.raw.size()),
                                    "MISSING = AFTER " + text::upperCopy(item.value.raw));
                    return fail(item.value.start, "MISSING KEYWORD BEFORE " + text::forMessage(item.value.raw));
                }
                if (positional >= kPositional.size())
                    return fail(item.value.start, "TOO MANY VALUES WITHOUT A KEYWORD");
                // Only items without a keyword advance the place. After "FIELDNAME=X, ALIAS=Y, I4"
                // the value I4 still takes the first place, ALIAS, and ends as a duplicate below.
                keyword = kPositional[positional++];
            }
            for (Keyword k : seen) {
                if (i > 0 && k == keyword)
                    return fail(where, "DUPLICATE ATTRIBUTE " + std::string(keywordName(keyword)));
            }
            // Recorded even if the value turns out empty and is not stored, so "ALIAS=, ALIAS=Y"
            // is still a duplicate.
            if (i > 0)
                seen.push_back(keyword);
            std::string value;
            if (!readValue(keyword, item.value, value))
                return false;
            places[static_cast<std::size_t>(keyword)] = item.value.start;
            // The leading attribute is stored even when empty, because attributes_[0] has to
            // exist; other empty values are left out.
            if (i == 0) {
                target.attributes_[0].value = std::move(value);
            } else if (!value.empty()) {
                target.attributes_.push_back({keyword, std::move(value)});
            }
        }
        return true;
    }

    // Fields and defines share one set of names, so a define cannot repeat the name of a field in
    // the same segment. Unnamed members are let through in any number. current_ must be set, as
    // the message names the segment; both callers check that first.
    bool checkMemberName(const std::string& name, SourcePos where)
    {
        if (name.empty())
            return true;
        if (!memberNames_.insert(folded(name)).second)
            return fail(where, "DUPLICATE FIELD NAME " + text::forMessage(name) + " IN SEGMENT " +
                                   text::forMessage(current_->GETSEGNAME()));
        return true;
    }

    bool readDefine(const LexDeclaration& d)
    {
        if (!haveFile_)
            return fail(d.start, "FILENAME MUST COME FIRST");
        if (current_ == nullptr)
            return fail(d.start, "DEFINE BEFORE ANY SEGMENT");
        auto define = std::make_unique<CMASTERDEFINE>(current_);
        std::size_t offset = 0;
        std::string why;
        // On failure offset counts characters of the raw define text, which at() turns back into a
        // line and column even when the text spans several lines.
        if (!parseDefineText(d.defineText.raw, define->parts_, offset, why))
            return fail(d.defineText.at(offset), why);
        if (!checkMemberName(define->parts_.name, d.defineText.start))
            return false;
        keepText(*define, d);
        current_->members_.push_back(std::move(define));
        return true;
    }

    bool readDeclaration(const LexDeclaration& d)
    {
        if (d.isDefine)
            return readDefine(d);
        assert(!d.items.empty());  // a declaration starts at a character that is neither blank nor "$"
        const LexItem& first = d.items.front();
        if (!first.hasKeyword)
            return fail(first.value.start, "DECLARATION MUST START WITH A KEYWORD");
        auto keyword = findKeyword(first.keyword);
        if (!keyword)
            return fail(first.keywordPos, "UNKNOWN ATTRIBUTE " + text::upperCopy(first.keyword));
        // Entries for keywords that are not written stay at their default, so a place may be used
        // only once its value is known to be non-empty.
        ValuePlaces places{};
        switch (*keyword) {
            case Keyword::FILENAME: {
                if (haveFile_)
                    return fail(first.keywordPos, "SECOND FILENAME DECLARATION");
                // The file is filled in place, unlike segments and fields, which stay in a local
                // pointer until they are complete. load() clears the file if this fails halfway.
                if (!readAttributes(d, DeclarationKind::File, file_, places))
                    return false;
                keepText(file_, d);
                haveFile_ = true;
                fileEnd_ = d.end;
                return true;
            }
            case Keyword::SEGNAME: {
                if (!haveFile_)
                    return fail(first.keywordPos, "FILENAME MUST COME FIRST");
                // Built without a parent, as the parent is known only after the attributes are
                // read; passing one would also add a PARENT attribute of its own.
                auto segment = std::make_unique<CMASTERSEGMENT>(nullptr, &file_);
                if (!readAttributes(d, DeclarationKind::Segment, *segment, places))
                    return false;
                const std::string& name = segment->GETSEGNAME();
                SourcePos namePos = places[static_cast<std::size_t>(Keyword::SEGNAME)];
                if (!name.empty() && segmentsByName_.count(folded(name)) != 0)
                    return fail(namePos, "DUPLICATE SEGMENT NAME " + text::forMessage(name));
                const std::string& parentName = segment->GETPARENTNAME();
                SourcePos parentPos = places[static_cast<std::size_t>(Keyword::PARENT)];
                // The first segment is the root and may not name a parent. Each later one must
                // name a segment already read, which rules out cycles and a second root and puts
                // parents before their children in the file's order.
                if (file_.segments_.empty()) {
                    if (!parentName.empty())
                        return fail(parentPos, "PARENT " + text::forMessage(parentName) + " IS NOT AN EARLIER SEGMENT");
                } else {
                    if (parentName.empty())
                        return fail(first.keywordPos,
                                    "SECOND ROOT SEGMENT " + text::forMessage(name) + ": PARENT MISSING");
                    auto parent = segmentsByName_.find(folded(parentName));
                    if (parent == segmentsByName_.end())
                        return fail(parentPos, "PARENT " + text::forMessage(parentName) + " IS NOT AN EARLIER SEGMENT");
                    segment->parent_ = parent->second;
                    // Nothing can fail from here on, so the parent's list does not keep a pointer
                    // to a segment that is dropped again.
                    parent->second->children_.push_back(segment.get());
                }
                // Unnamed segments are not entered, so no later segment can name one as its
                // parent.
                if (!name.empty())
                    segmentsByName_.emplace(folded(name), segment.get());
                keepText(*segment, d);
                current_ = segment.get();
                // Member names have to be unique within one segment only; the same field name may
                // return in the next.
                memberNames_.clear();
                file_.segments_.push_back(std::move(segment));
                return true;
            }
            case Keyword::FIELDNAME: {
                if (!haveFile_)
                    return fail(first.keywordPos, "FILENAME MUST COME FIRST");
                if (current_ == nullptr)
                    return fail(first.keywordPos, "FIELD BEFORE ANY SEGMENT");
                auto field = std::make_unique<CMASTERFIELD>(current_, 0);
                if (!readAttributes(d, DeclarationKind::Field, *field, places))
                    return false;
                if (!checkMemberName(field->GETNAME(), places[static_cast<std::size_t>(Keyword::FIELDNAME)]))
                    return false;
                if (const std::string& accept = field->attribute(Keyword::ACCEPT); !accept.empty()) {
                    std::size_t offset = 0;
                    std::string why;
                    // ACCEPT was stored exactly as written, so the parser's offset fits the raw
                    // value and can be turned into a place by at().
                    field->accepts_ = CACCEPTS::parse(accept, field.get(), offset, why);
                    if (!field->accepts_) {
                        const LexValue* value = nullptr;
                        // places holds just the start of the value, so the item is looked up again
                        // to place an offset inside it. Duplicates were refused earlier, so at
                        // most one item matches.
                        for (const auto& item : d.items) {
                            if (item.hasKeyword && findKeyword(item.keyword) == Keyword::ACCEPT)
                                value = &item.value;
                        }
                        return fail(value ? value->at(offset) : first.keywordPos, "INVALID ACCEPT: " + why);
                    }
                }
                keepText(*field, d);
                current_->members_.push_back(std::move(field));
                return true;
            }
            default:
                return fail(first.keywordPos, std::string(keywordName(*keyword)) + " CANNOT START A DECLARATION");
        }
    }

    CMASTERFILE& file_;
    std::span<const std::string> lines_;
    MasterError error_;
    bool haveFile_ = false;
    SourcePos fileEnd_;
    // Not owned; the file's segment list owns the objects. Null until the first segment is
    // complete, which is how fields and defines before any segment are noticed.
    CMASTERSEGMENT* current_ = nullptr;
    // The pointers stay valid while the file's list grows, because that list holds the segments
    // through unique_ptr.
    std::unordered_map<std::string, CMASTERSEGMENT*> segmentsByName_;
    std::unordered_set<std::string> memberNames_;  // fields and defines of the current segment
};

void CMASTERFILE::load(std::span<const std::string> lines)
{
    MasterReader::reset(*this);
    MasterReader reader(*this, lines);
    if (reader.run()) {
        errorCode_ = NO_ERROR;
        error_ = {};
        return;
    }
    // Drops whatever was read before the error. The error code and text are set afterwards and
    // come from the reader, which has its own copy.
    MasterReader::reset(*this);
    errorCode_ = PARSE_ERROR;
    error_ = reader.error();
}

}  // namespace zolva::schema
