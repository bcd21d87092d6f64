// CMASTERFILE: construction from a file or lines, the walks and look-ups over segments and
// fields, and writing the whole text back.
#include "platform/schema/master_file.h"

#include "platform/records/encrypted_text.h"
#include "platform/win/text_lines.h"

#include <fstream>
#include <iterator>

namespace zolva::schema {
namespace {

// The bytes of a file, or none when it cannot be read.
bool readBytes(const std::filesystem::path& file, std::string& bytes)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    // An encrypted description reads as its plain text; a damaged one cannot be read.
    auto readable = zolva::engine::readableText(std::move(bytes));
    if (!readable)
        return false;
    bytes = std::move(*readable);
    return true;
}

}  // namespace

std::string MasterError::message() const
{
    if (line <= 0)
        return text;
    return "LINE " + std::to_string(line) + " COLUMN " + std::to_string(column) + ": " + text;
}

CMASTERFILE::CMASTERFILE(const std::filesystem::path& file, int mode)
    : MasterDeclaration(DeclarationKind::File, this),
      mode_(mode)
{
    std::string bytes;
    bool read = readBytes(file, bytes);
    // The second try follows any failed read, one where decoding failed included: CAR is tried
    // again as CAR.MAS, while CAR.TXT gets no second try.
    if (!read && !file.has_extension()) {
        auto withExtension = file;
        withExtension += ".MAS";
        read = readBytes(withExtension, bytes);
    }
    if (!read) {
        // Once errorCode_ is set, writeLines answers no lines and SAVE answers 1 before it touches
        // its target, so a failed read cannot empty an existing text.
        errorCode_ = READ_ERROR;
        error_ = {0, 0, "CANNOT READ MASTER FILE " + file.string()};
        return;
    }
    // DOS text files may end with a Ctrl+Z; nothing after it is text.
    if (auto eof = bytes.find('\x1A'); eof != std::string::npos)
        bytes.resize(eof);
    // These lines live only as long as the constructor runs. boundLines_ stays null, which is why
    // SAVE() without an argument answers 1 for a file read from a path.
    auto lines = splitLines(bytes);
    load(lines);
}

CMASTERFILE::CMASTERFILE(std::vector<std::string>& lines, int mode)
    : MasterDeclaration(DeclarationKind::File, this),
      boundLines_(&lines),
      mode_(mode)
{
    load(lines);
}

CMASTERFILE::~CMASTERFILE() = default;

std::string CMASTERFILE::GETPARSEERRORMSG() const
{
    return errorCode_ == NO_ERROR ? std::string() : error_.message();
}

int CMASTERFILE::GETFILETYPE() const
{
    return equalsNoCase(GETSUFFIX(), "ZOL") ? 0 : 1;
}

CMASTERSEGMENT* CMASTERFILE::GETROOTSEG()
{
    return rootSegment();
}

// Segment positions have group 0 and a slot counted from 1. Field positions carry the segment's
// number, also from 1, in the group, so GETFIELDAT and REMOVEFIELD refuse group 0.
POSITION CMASTERFILE::GETFIRSTSEGMENTPOS() const
{
    return segments_.empty() ? POSITION() : POSITION(0, 1);
}

// Answers the segment at pos and moves pos on in the same call; after the last segment pos becomes
// empty, which ends the caller's loop. Only the slot is read here, so pos must come from the walk
// over segments, not from the one over fields.
CMASTERSEGMENT* CMASTERFILE::GETNEXTSEGMENT(POSITION& pos)
{
    if (!pos || pos.slot_ > segments_.size()) {
        pos = POSITION();
        return nullptr;
    }
    CMASTERSEGMENT* segment = segments_[pos.slot_ - 1].get();
    pos = pos.slot_ < segments_.size() ? POSITION(0, pos.slot_ + 1) : POSITION();
    return segment;
}

CMASTERSEGMENT* CMASTERFILE::FINDSEGMENT(std::string_view name)
{
    return findSegment(name);
}

POSITION CMASTERFILE::GETFIRSTFIELDPOS() const
{
    for (std::size_t s = 0; s < segments_.size(); ++s) {
        // Segments without fields are passed over, so an empty position means that the whole file
        // has no field.
        if (POSITION first = segments_[s]->GETFIRSTFIELDPOS())
            return POSITION(s + 1, first.slot_);
    }
    return POSITION();
}

POSITION CMASTERFILE::GETLASTFIELDPOS() const
{
    // The index is unsigned, so it is tested before it is lowered; a test for s >= 0 would never
    // end the loop.
    for (std::size_t s = segments_.size(); s-- > 0;) {
        const auto& members = segments_[s]->members_;
        for (std::size_t m = members.size(); m-- > 0;) {
            // Members hold defines as well as fields, and the slot counts both. If the second
            // segment holds a field, a field and a define, the last field is at (2, 2).
            if (members[m]->kind() == DeclarationKind::Field)
                return POSITION(s + 1, m + 1);
        }
    }
    return POSITION();
}

CMASTERFIELD* CMASTERFILE::GETFIELDAT(POSITION pos)
{
    if (!pos || pos.group_ == 0 || pos.group_ > segments_.size())
        return nullptr;
    return segments_[pos.group_ - 1]->GETFIELDAT(POSITION(0, pos.slot_));
}

CMASTERFIELD* CMASTERFILE::GETNEXTFIELD(POSITION& pos)
{
    // The field is fetched before pos moves, because the call answers the current field and leaves
    // pos on the next one.
    CMASTERFIELD* field = GETFIELDAT(pos);
    if (field == nullptr) {
        pos = POSITION();
        return nullptr;
    }
    POSITION inSegment(0, pos.slot_);
    segments_[pos.group_ - 1]->GETNEXTFIELD(inSegment);
    if (inSegment) {
        pos = POSITION(pos.group_, inSegment.slot_);
        return field;
    }
    // The group counts from 1 and segments_ from 0, so pos.group_ is already the index of the
    // following segment: from group 1 the search goes on at segments_[1].
    for (std::size_t s = pos.group_; s < segments_.size(); ++s) {
        if (POSITION first = segments_[s]->GETFIRSTFIELDPOS()) {
            pos = POSITION(s + 1, first.slot_);
            return field;
        }
    }
    pos = POSITION();
    return field;
}

std::unique_ptr<CMASTERFIELD> CMASTERFILE::REMOVEFIELD(POSITION pos)
{
    if (!pos || pos.group_ == 0 || pos.group_ > segments_.size())
        return nullptr;
    return segments_[pos.group_ - 1]->REMOVEFIELD(POSITION(0, pos.slot_));
}

std::vector<std::string> CMASTERFILE::writeLines() const
{
    std::vector<std::string> out;
    // A file that did not read has nothing to write: its text must not be replaced.
    if (errorCode_ != NO_ERROR)
        return out;
    // The order is that of the file text: the file declaration, then each segment followed by its
    // own members, then the lines after the last declaration. Members written apart from their
    // segment would belong to another one when read again.
    WRITE(out, 1);
    for (const auto& segment : segments_) {
        segment->WRITE(out, 1);
        for (const auto& member : segment->members_)
            member->WRITE(out, 1);
    }
    out.insert(out.end(), trailingLines_.begin(), trailingLines_.end());
    return out;
}

int CMASTERFILE::SAVE()
{
    if (boundLines_ == nullptr)
        return 1;
    return SAVE(*boundLines_);
}

// Writing to an array other than the bound one clears the modified flag too. After a failed read
// both the array and the flag stay as they were.
int CMASTERFILE::SAVE(std::vector<std::string>& lines)
{
    if (errorCode_ != NO_ERROR)
        return 1;
    lines = writeLines();
    modified_ = false;
    return 0;
}

CMASTERSEGMENT* CMASTERFILE::rootSegment()
{
    return segments_.empty() ? nullptr : segments_.front().get();
}

const CMASTERSEGMENT* CMASTERFILE::rootSegment() const
{
    return segments_.empty() ? nullptr : segments_.front().get();
}

std::vector<CMASTERSEGMENT*> CMASTERFILE::segments()
{
    std::vector<CMASTERSEGMENT*> out;
    for (auto& segment : segments_)
        out.push_back(segment.get());
    return out;
}

std::vector<const CMASTERSEGMENT*> CMASTERFILE::segments() const
{
    std::vector<const CMASTERSEGMENT*> out;
    for (const auto& segment : segments_)
        out.push_back(segment.get());
    return out;
}

CMASTERSEGMENT* CMASTERFILE::findSegment(std::string_view name)
{
    // An empty name finds nothing; without this test it would match the first segment that has no
    // name.
    if (name.empty())
        return nullptr;
    for (auto& segment : segments_) {
        if (equalsNoCase(segment->GETSEGNAME(), name))
            return segment.get();
    }
    return nullptr;
}

const CMASTERSEGMENT* CMASTERFILE::findSegment(std::string_view name) const
{
    return const_cast<CMASTERFILE*>(this)->findSegment(name);
}

CMASTERFIELD* CMASTERFILE::findField(std::string_view name)
{
    if (name.empty())
        return nullptr;
    // Names are tried through the whole file before any alias, so a field named X in the last
    // segment wins over an alias X in the first.
    for (auto& segment : segments_) {
        for (CMASTERFIELD* field : segment->fields()) {
            if (equalsNoCase(field->GETNAME(), name))
                return field;
        }
    }
    for (auto& segment : segments_) {
        for (CMASTERFIELD* field : segment->fields()) {
            if (!field->GETALIAS().empty() && equalsNoCase(field->GETALIAS(), name))
                return field;
        }
    }
    // SEGMENT.FIELD names a field that several segments have (each segment's RECTYPE).
    if (auto dot = name.find('.'); dot != std::string_view::npos) {
        // The split is at the first dot and comes last, so a field whose own name or alias
        // contains the dot is found before it. Once the segment is known its own look-up decides,
        // and an unknown segment gives null.
        if (CMASTERSEGMENT* segment = findSegment(name.substr(0, dot)))
            return segment->findField(name.substr(dot + 1));
    }
    return nullptr;
}

const CMASTERFIELD* CMASTERFILE::findField(std::string_view name) const
{
    // The look-up changes nothing, so dropping const here only shares the code; the result is
    // const again for the caller.
    return const_cast<CMASTERFILE*>(this)->findField(name);
}

bool CMASTERFILE::operator==(const CMASTERFILE& other) const
{
    // The segment counts must agree before the loop, which uses the same index in both lists.
    // Mode, error state, modified flag and trailing lines are not compared here.
    if (!sameAttributes(other) || segments_.size() != other.segments_.size())
        return false;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        if (!(*segments_[i] == *other.segments_[i]))
            return false;
    }
    return true;
}

std::vector<std::string> CMASTERFILE::splitLines(std::string_view text)
{
    return win::splitTextLines(text);
}

}  // namespace zolva::schema
