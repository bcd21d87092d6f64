// CZOLVA's parse of a master file: the engine library's entry points, loaded once from the
// program's directory by their path.
#include "platform/engineif/czolva.h"

#include "platform/ui/message_box.h"
#include "platform/win/codepage.h"
#include "platform/win/modules.h"

#include <QString>

#include <string>

namespace zolva::engineif {
namespace {

// Forwards the parse of a master file to six entry points looked up by name in the ZVROOT library.
// The first call of entries() loads the library and fills this table, which the CZOLVA methods
// then share; they go to the library only when ready() finds all six pointers set. ZOLPARSE also
// keeps the text of a failed parse, which lastParseMessage() returns until the next parse clears
// it.
struct ParseEntries {
    ZVPARSE_FN parse = nullptr;
    ZVFIELDINFO_FN field = nullptr;
    ZVSEGINFO_FN segment = nullptr;
    ZVPARSETEXT_FN text = nullptr;
    ZVPARSEMESSAGE_FN message = nullptr;
    ZVPARCLOSE_FN close = nullptr;
    std::string error;  // why the library or an entry point is missing

    // All or nothing: one missing entry point blocks even the calls that do not use it, so no
    // method has to test its own pointer.
    bool ready() const { return parse && field && segment && text && message && close; }
};

const ParseEntries& entries()
{
    // The static is initialized once, so a failed load is kept too: later calls find the same
    // error and do not try again.
    static const ParseEntries loaded = [] {
        ParseEntries out;
        const win::ModuleLoad module = win::LoadLibrary("ZVROOT");
        if (!module) {
            out.error = module.error;
            return out;
        }
        const auto entry = [&](const char* name) {
            std::string error;
            void* address = win::GetProcAddress(module.handle, name, &error);
            // The first failure wins: with ZVPARSE and ZVSEGINFO both missing, the error is the
            // one for ZVPARSE, which is looked up earlier.
            if (address == nullptr && out.error.empty())
                out.error = error.empty() ? std::string(name) + " is missing" : error;
            return address;
        };
        out.parse = reinterpret_cast<ZVPARSE_FN>(entry("ZVPARSE"));
        out.field = reinterpret_cast<ZVFIELDINFO_FN>(entry("ZVFIELDINFO"));
        out.segment = reinterpret_cast<ZVSEGINFO_FN>(entry("ZVSEGINFO"));
        out.text = reinterpret_cast<ZVPARSETEXT_FN>(entry("ZVPARSETEXT"));
        out.message = reinterpret_cast<ZVPARSEMESSAGE_FN>(entry("ZVPARSEMESSAGE"));
        out.close = reinterpret_cast<ZVPARCLOSE_FN>(entry("ZVPARCLOSE"));
        // The library stays loaded for the program's life.
        return out;
    }();
    return loaded;
}

QString& parseMessage()
{
    static QString message;
    return message;
}

}  // namespace

QString lastParseMessage()
{
    return parseMessage();
}

int CZOLVA::ZOLPARSE(TAGFILEINFO* info)
{
    parseMessage().clear();
    const ParseEntries& library = entries();
    if (!library.ready()) {
        parseMessage() =
            QStringLiteral("The engine library cannot be used: %1").arg(QString::fromStdString(library.error));
        ui::messageBox(parseMessage(), ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return fieldparse::ParseError;
    }
    const int code = library.parse(info);
    // Any code but Parsed leaves a message, but only ParseError and DefineError also show a box;
    // for the others the caller has the code and lastParseMessage().
    if (code != fieldparse::Parsed) {
        parseMessage() = QString::fromStdString(win::oemToUtf8(library.message())).trimmed();
        if (code == fieldparse::ParseError || code == fieldparse::DefineError)
            ui::messageBox(parseMessage(), ui::MB_OK | ui::MB_ICONEXCLAMATION);
    }
    return code;
}

const TAGFIELDINFO* CZOLVA::GETFIELDINFO(int index)
{
    const ParseEntries& library = entries();
    // The library takes a 16-bit index. Without the upper bound, 65536 would be cast to 0 and ask
    // for a different field.
    return library.ready() && index >= 0 && index <= INT16_MAX ? library.field(static_cast<std::int16_t>(index))
                                                               : nullptr;
}

const TAGSEGMENTINFO* CZOLVA::GETSEGINFO(int index)
{
    const ParseEntries& library = entries();
    return library.ready() && index >= 0 && index <= INT16_MAX ? library.segment(static_cast<std::int16_t>(index))
                                                               : nullptr;
}

const char* CZOLVA::GETPARSETEXT(std::int32_t offset)
{
    const ParseEntries& library = entries();
    return library.ready() ? library.text(offset) : "";
}

void CZOLVA::ZOLPARCLOSE()
{
    const ParseEntries& library = entries();
    if (library.ready())
        library.close();
}

}  // namespace zolva::engineif
