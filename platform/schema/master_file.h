// CMASTERFILE: a parsed master file (.MAS): the file declaration, its segments in order with their
// tree, fields and defines; built from a file or from lines, walked, searched and written back.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/schema/master_accepts.h"
#include "platform/schema/master_declaration.h"
#include "platform/schema/master_define.h"
#include "platform/schema/master_field.h"
#include "platform/schema/master_format.h"
#include "platform/schema/master_position.h"
#include "platform/schema/master_segment.h"

namespace zolva::schema {

// Why a master file could not be read: 1-based line and column (0 when the file could not be
// read at all) and a short upper-case text.
struct MasterError {
    int line = 0;
    int column = 0;
    std::string text;

    // "LINE 12 COLUMN 18: UNKNOWN ATTRIBUTE FORMATT"
    std::string message() const;
};

class CMASTERFILE : public MasterDeclaration {
public:
    enum { NO_ERROR = 0, READ_ERROR = 1, PARSE_ERROR = 2 };

    // Reads the file's bytes as they are (OEM text); a Ctrl+Z ends the text as in DOS text
    // files. A name without extension that does not exist is tried with ".MAS".
    explicit CMASTERFILE(const std::filesystem::path& file, int mode = 0);
    // Reads the lines; SAVE writes the text back into the same array, which must outlive the
    // object. The mode is kept for the caller (GETMODE) and does not change how the text is read.
    CMASTERFILE(std::vector<std::string>& lines, int mode);
    ~CMASTERFILE() override;
    CMASTERFILE(const CMASTERFILE&) = delete;
    CMASTERFILE& operator=(const CMASTERFILE&) = delete;

    // 0 when the text was read; READ_ERROR or PARSE_ERROR otherwise, when the file holds no
    // segments: nothing half-read is kept.
    int GETERROR() const { return errorCode_; }
    // The error as "LINE l COLUMN c: TEXT", "" when there is none.
    std::string GETPARSEERRORMSG() const;
    const MasterError& error() const { return error_; }

    const std::string& GETMASTERFILENAME() const { return attribute(Keyword::FILENAME); }
    const std::string& GETSUFFIX() const { return attribute(Keyword::SUFFIX); }
    // 0 for the product's own data files (SUFFIX=ZOL), 1 for every other kind.
    int GETFILETYPE() const;
    int GETMODE() const { return mode_; }

    // Set whenever a segment, field or define of the file is changed; SAVE clears it.
    int GETMODIFIED() const { return modified_ ? 1 : 0; }
    void SETMODIFIED(int modified) { modified_ = modified != 0; }

    // Segments in file order (parents always before their children).
    CMASTERSEGMENT* GETROOTSEG();
    POSITION GETFIRSTSEGMENTPOS() const;
    CMASTERSEGMENT* GETNEXTSEGMENT(POSITION& pos);
    // The segment with that name (case-insensitive), or null.
    CMASTERSEGMENT* FINDSEGMENT(std::string_view name);
    // Fields of all segments, in file order.
    POSITION GETFIRSTFIELDPOS() const;
    POSITION GETLASTFIELDPOS() const;
    CMASTERFIELD* GETFIELDAT(POSITION pos);
    CMASTERFIELD* GETNEXTFIELD(POSITION& pos);
    // Takes the field at pos (a position of the walk over all fields) out of its segment and
    // hands it over; null when there is none.
    std::unique_ptr<CMASTERFIELD> REMOVEFIELD(POSITION pos);

    // The whole text: each declaration as read when unchanged, in canonical form when
    // changed, with the comment and blank lines where they stood.
    std::vector<std::string> writeLines() const;
    // Replaces the lines of the array given at construction with writeLines(); answers 0, or 1
    // when the file was read from a path (use the other form). Clears the modified flag.
    int SAVE();
    int SAVE(std::vector<std::string>& lines);

    CMASTERSEGMENT* rootSegment();
    const CMASTERSEGMENT* rootSegment() const;
    std::vector<CMASTERSEGMENT*> segments();
    std::vector<const CMASTERSEGMENT*> segments() const;
    CMASTERSEGMENT* findSegment(std::string_view name);
    const CMASTERSEGMENT* findSegment(std::string_view name) const;
    // The first field in file order with that name, else the first with that alias; a name
    // SEGMENT.FIELD looks in that segment only. Case-insensitive.
    CMASTERFIELD* findField(std::string_view name);
    const CMASTERFIELD* findField(std::string_view name) const;
    // Comment and blank lines after the last declaration.
    const std::vector<std::string>& trailingLines() const { return trailingLines_; }

    // Same file attributes and the same segments (attributes, parent, fields, defines) in order.
    bool operator==(const CMASTERFILE& other) const;

    // Splits text into lines ended by LF, CR LF or a lone CR; a last line without a line end is
    // kept.
    static std::vector<std::string> splitLines(std::string_view text);

private:
    friend class MasterReader;
    friend class CMASTERSEGMENT;

    void load(std::span<const std::string> lines);
    void clear();

    std::vector<std::unique_ptr<CMASTERSEGMENT>> segments_;
    std::vector<std::string> trailingLines_;
    std::vector<std::string>* boundLines_ = nullptr;
    int mode_ = 0;
    int errorCode_ = NO_ERROR;
    MasterError error_;
    bool modified_ = false;
};

}  // namespace zolva::schema
