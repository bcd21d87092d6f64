// The listing of a master file's segments, fields and defines.
#include "platform/engine/master_listing.h"

#include "platform/schema/master_file.h"

#include <cstdio>

namespace zolva::engine {

namespace {

// Builds the listing as one text. listMasterFields walks the segments, and within each its fields
// and then its defines, and passes them to appendLine; orDash fills in for empty values so that
// the columns stay readable. Nothing is printed here, the caller gets the text.
void appendLine(std::string& out, const char* format, const char* a, const char* b = "", const char* c = "",
                const char* d = "")
{
    char line[512];
    // A format that uses fewer than four values leaves the others unread, which printf permits.
    // The buffer bounds the text to 511 characters; the line end is added after that.
    std::snprintf(line, sizeof line, format, a, b, c, d);
    out += line;
    out += '\n';
}

std::string orDash(const std::string& text)
{
    return text.empty() ? "-" : text;
}

}  // namespace

std::string listMasterFields(const schema::CMASTERFILE& master)
{
    std::string out;
    appendLine(out, "FILE %s  SUFFIX %s", master.GETMASTERFILENAME().c_str(), orDash(master.GETSUFFIX()).c_str());
    for (const schema::CMASTERSEGMENT* segment : master.segments()) {
        out += '\n';
        std::string place = "PARENT " + orDash(segment->GETPARENTNAME());
        if (!segment->GETCRFILE().empty())
            place += "  CRFILE " + segment->GETCRFILE() + "  CRKEY " + orDash(segment->GETCRKEY());
        // The temporary strings behind c_str() live until the call has ended, so appendLine may
        // read them but must not keep them.
        appendLine(out, "SEGMENT %s  SEGTYPE %s  %s", segment->GETSEGNAME().c_str(),
                   orDash(segment->GETSEGTYPE()).c_str(), place.c_str());
        if (segment->GETNUMFIELDS() > 0)
            appendLine(out, "  %-12s %-8s %-10s %s", "FIELDNAME", "ALIAS", "USAGE", "ACTUAL");
        for (const schema::CMASTERFIELD* field : segment->fields()) {
            appendLine(out, "  %-12s %-8s %-10s %s", field->GETNAME().c_str(), orDash(field->GETALIAS()).c_str(),
                       orDash(field->GETFORMAT()).c_str(), orDash(field->GETACTUAL()).c_str());
        }
        for (const schema::CMASTERDEFINE* define : segment->defines()) {
            appendLine(out, "  DEFINE %s/%s = %s", define->GETFIELDNAME().c_str(), define->GETFORMAT().c_str(),
                       define->GETEXPRESSION().c_str());
        }
    }
    return out;
}

}  // namespace zolva::engine
