// CZOLVA's style sheets: the report library's style-sheet entry points and the run-time's arena
// access, loaded once from the program's directory by their paths.
#include <QByteArray>
#include <QString>

#include <map>
#include <string>

#include "platform/engineif/czolva.h"
#include "platform/win/codepage.h"
#include "platform/win/modules.h"

namespace zolva::engineif {
namespace {

using namespace engine::style;

// Entry points of two libraries, null until found. The sheet functions below test ready() before
// they call through any of them, since one missing entry makes the whole set unusable.
struct StyleEntries {
    SSPGO_FN parse = nullptr;
    SSDEFAULTSELECTORS_FN defaults = nullptr;
    FINDNODE2_FN find = nullptr;
    FREEPARSE_FN release = nullptr;
    GETPAGESIZETABLE_FN papers = nullptr;
    ZVPOOLTAKE_FN take = nullptr;
    ZVPOOLFREE_FN free = nullptr;
    ZVARENABYTES_FN bytes = nullptr;
    ZVARENALINK_FN link = nullptr;
    ZVFONTNAME_FN font = nullptr;
    SSERRORTEXT_FN errorText = nullptr;  // optional: without it a failed parse gives its number
    std::string error;

    bool ready() const
    {
        return parse && defaults && find && release && papers && take && free && bytes && link && font;
    }
};

// The static is filled on the first call and kept, so a failed load is remembered too and is not
// tried again during the run.
const StyleEntries& entries()
{
    static const StyleEntries loaded = [] {
        StyleEntries out;
        const win::ModuleLoad root = win::LoadLibrary("ZVROOT");
        const win::ModuleLoad table = win::LoadLibrary("ZVTABLE");
        if (!root || !table) {
            out.error = !root ? root.error : table.error;
            return out;
        }
        // Only the first failure is kept as the error. The remaining entries are still looked up,
        // and ready() then finds the null ones.
        const auto entry = [&](win::HMODULE module, const char* name) {
            std::string error;
            void* address = win::GetProcAddress(module, name, &error);
            if (address == nullptr && out.error.empty())
                out.error = error.empty() ? std::string(name) + " is missing" : error;
            return address;
        };
        out.parse = reinterpret_cast<SSPGO_FN>(entry(table.handle, "_SSPGO"));
        out.defaults = reinterpret_cast<SSDEFAULTSELECTORS_FN>(entry(table.handle, "_SSDEFAULTSELECTORS"));
        out.find = reinterpret_cast<FINDNODE2_FN>(entry(table.handle, "_FINDNODE2"));
        out.release = reinterpret_cast<FREEPARSE_FN>(entry(table.handle, "_FREEPARSE"));
        out.papers = reinterpret_cast<GETPAGESIZETABLE_FN>(entry(table.handle, "_GETPAGESIZETABLE"));
        out.take = reinterpret_cast<ZVPOOLTAKE_FN>(entry(root.handle, "ZVPOOLTAKE"));
        out.free = reinterpret_cast<ZVPOOLFREE_FN>(entry(root.handle, "ZVPOOLFREE"));
        out.bytes = reinterpret_cast<ZVARENABYTES_FN>(entry(root.handle, "ZVARENABYTES"));
        out.link = reinterpret_cast<ZVARENALINK_FN>(entry(root.handle, "ZVARENALINK"));
        out.font = reinterpret_cast<ZVFONTNAME_FN>(entry(root.handle, "ZVFONTNAME"));
        // Looked up without the helper, so that its absence is not recorded as the error of the
        // load.
        out.errorText = reinterpret_cast<SSERRORTEXT_FN>(win::GetProcAddress(table.handle, "_SSERRORTEXT", nullptr));
        // The libraries stay loaded for the program's life.
        return out;
    }();
    return loaded;
}

// The pool pieces of each sheet record: the record's and its name's.
struct SheetPieces {
    int32_t sheetOffset = 0;
    int32_t nameOffset = 0;
    int32_t nameSize = 0;
};
// Keyed by the address of the sheet record, which is all that a caller hands back.
std::map<const SSSHEET*, SheetPieces>& sheets()
{
    static std::map<const SSSHEET*, SheetPieces> pieces;
    return pieces;
}

}  // namespace

// Tells why the libraries could not be used, and loads them if nothing has yet. It says nothing of
// a failed parse; SSERRORTEXT does that.
QString lastStyleMessage()
{
    const StyleEntries& library = entries();
    return library.ready() ? QString() : QString::fromStdString(library.error);
}

// Takes two pool pieces, one for the record and one for the name in the OEM code page. The caller
// gives the sheet back with SFREEPARSE. Null means that the libraries are not ready or the pool
// had no room.
SSSHEET* CZOLVA::SSNEWSHEET(const QString& name)
{
    const StyleEntries& library = entries();
    if (!library.ready())
        return nullptr;
    const std::string oem = win::utf8ToOem(name.toStdString());
    SheetPieces pieces;
    // The size is counted in OEM bytes, after the conversion, with eight to spare: a name of 12
    // bytes takes a piece of 20. SFREEPARSE must give back this same size.
    pieces.nameSize = static_cast<int32_t>(oem.size()) + 8;
    auto* sheet = static_cast<SSSHEET*>(library.take(static_cast<int32_t>(sizeof(SSSHEET)), &pieces.sheetOffset));
    auto* text = static_cast<char*>(library.take(pieces.nameSize, &pieces.nameOffset));
    // Either piece may be refused alone, so the one that was granted goes back before null is
    // answered.
    if (sheet == nullptr || text == nullptr) {
        if (sheet != nullptr)
            library.free(static_cast<int32_t>(sizeof(SSSHEET)), pieces.sheetOffset);
        if (text != nullptr)
            library.free(pieces.nameSize, pieces.nameOffset);
        return nullptr;
    }
    oem.copy(text, oem.size());
    // The record takes the link of the text, not its address.
    sheet->name = entries().link(text);
    sheets()[sheet] = pieces;
    return sheet;
}

// Nothing is returned: the outcome is read from the sheet's result, where SSERRORTEXT takes
// anything but zero as a failure.
void CZOLVA::SSSPGO(SSSHEET* sheet)
{
    if (sheet != nullptr && entries().ready())
        entries().parse(sheet);
}

QString CZOLVA::SSERRORTEXT(const SSSHEET* sheet)
{
    if (sheet == nullptr || sheet->result == 0 || !entries().ready() || entries().errorText == nullptr)
        return {};
    char buffer[512];
    // The answer is cut by the length returned, not by a terminator, and converted from the OEM
    // code page. A length of zero or less gives an empty text.
    const int32_t length = entries().errorText(sheet, buffer, static_cast<int32_t>(sizeof buffer));
    if (length <= 0)
        return {};
    return QString::fromStdString(win::oemToUtf8(std::string(buffer, static_cast<size_t>(length))));
}

int CZOLVA::SSSDEFAULTSELECTORS(SSNODE* query)
{
    return query != nullptr && entries().ready() ? entries().defaults(query) : 0;
}

const SSNODE* CZOLVA::SFINDNODE(const SSSHEET* sheet, const SSNODE* query)
{
    if (sheet == nullptr || query == nullptr || !entries().ready())
        return nullptr;
    // The library takes the query first and the sheet second, the reverse of this method's own
    // order.
    return entries().find(query, sheet);
}

// The parse is released first, while the record it hangs on still exists; then the name's piece
// and the record's piece go back to the pool.
void CZOLVA::SFREEPARSE(SSSHEET* sheet)
{
    if (sheet == nullptr || !entries().ready())
        return;
    entries().release(sheet);
    const auto found = sheets().find(sheet);
    // A sheet that SSNEWSHEET did not make has no pieces on record, so only its parse is released.
    if (found == sheets().end())
        return;
    // Copied, because erasing the entry ends the life of what the iterator points to.
    const SheetPieces pieces = found->second;
    sheets().erase(found);
    entries().free(pieces.nameSize, pieces.nameOffset);
    entries().free(static_cast<int32_t>(sizeof(SSSHEET)), pieces.sheetOffset);
}

const SSIMAGE* CZOLVA::SSIMAGEAT(std::int32_t link)
{
    // Link 0 stands for no image and is answered with null without asking the arena.
    if (link == 0 || !entries().ready())
        return nullptr;
    return static_cast<const SSIMAGE*>(entries().bytes(link, static_cast<int32_t>(sizeof(SSIMAGE))));
}

QString CZOLVA::SFONTNAME(int number)
{
    // The number is narrowed to 16 bits for the library, so it must lie within -32768 to 32767 to
    // arrive unchanged.
    return entries().ready() ? QString::fromStdString(entries().font(static_cast<int16_t>(number))) : QString();
}

const SSNODE* CZOLVA::SSNODEAT(std::int32_t link)
{
    if (link == 0 || !entries().ready())
        return nullptr;
    return static_cast<const SSNODE*>(entries().bytes(link, static_cast<int32_t>(sizeof(SSNODE))));
}

// Null when the libraries are not ready, so a caller must test it before walking the table.
const char* const* CZOLVA::GETPAGESIZETABLE()
{
    return entries().ready() ? entries().papers() : nullptr;
}

}  // namespace zolva::engineif
