// The statistics transfer calls of the engine, forwarded to the component loaded by name.
#include "platform/engine/stat_transfer_calls.h"
#include "platform/engine/message_numbers.h"

#include <string>

#include "platform/engine/root_messages.h"
#include "platform/win/modules.h"

namespace zolva::engine {

namespace {

struct Component {
    // Set at the first attempt whether it works or not, so a failed load is not repeated on each
    // call.
    bool tried = false;
    win::HMODULE module = nullptr;
    std::string error;
    std::string directory;
    bool (*open)() = nullptr;
    int16_t (*init)(const int16_t*) = nullptr;
    int16_t (*add)(const int32_t*, const char*, const int16_t*, const int16_t*, const int16_t*) = nullptr;
    int16_t (*create)(const int16_t*, const char*) = nullptr;
    int16_t (*set)(const int32_t*, const void*) = nullptr;
    int16_t (*write)() = nullptr;
    // Doubles as the mark of a usable component: loaded() answers by this pointer after the first
    // attempt.
    int16_t (*close)() = nullptr;
    void (*error_)(char*, int16_t*) = nullptr;
    // May be null in a component that is otherwise usable, so it needs its own test before a call.
    int16_t (*read)(const char*, const int16_t*, void*, StatVariableCall, StatValueCall) = nullptr;
};

Component& component()
{
    static Component c;
    return c;
}

template <typename F>
bool bind(Component& c, F& entry, const char* name)
{
    // The cast takes its type from the field, so the signatures in Component are the whole
    // contract with the module; a mismatch would not be noticed here.
    entry = reinterpret_cast<F>(win::GetProcAddress(c.module, name, &c.error));
    return entry != nullptr;
}

bool loaded()
{
    Component& c = component();
    if (c.tried)
        return c.close != nullptr;
    c.tried = true;
    win::ModuleLoad load = win::LoadLibrary("ZOLSTAT", c.directory);
    if (!load) {
        c.error = load.error;
        return false;
    }
    c.module = load.handle;
    // The && stops at the first entry not found, so c.error is not overwritten by later lookups.
    const bool all = bind(c, c.open, "STAT_TRANSFEROPEN") && bind(c, c.init, "STAT_INITUSERDICTIONARY") &&
                     bind(c, c.add, "STAT_ADDUSERVARIABLE") && bind(c, c.create, "STAT_TRANSFERCREATEFILE") &&
                     bind(c, c.set, "STAT_SETVARIABLEDATA") && bind(c, c.write, "STAT_WRITERECORD") &&
                     bind(c, c.error_, "STAT_GETERROR") && bind(c, c.close, "STAT_TRANSFERCLOSE");
    if (!all)
        c.close = nullptr;
    // The reader is looked up on its own: a component without one still writes.
    std::string ignored;
    // Errors go to a separate string so that a missing reader does not appear as a load error.
    c.read = reinterpret_cast<decltype(c.read)>(win::GetProcAddress(c.module, "STAT_READFILE", &ignored));
    return all;
}

}  // namespace

void setStatTransferDirectory(const char* directory)
{
    Component& c = component();
    // The entry pointers lead into the module, so they are dropped with it. Clearing tried as well
    // makes the next call load from the new directory.
    if (c.module != nullptr)
        win::FreeLibrary(c.module);
    c = Component{};
    // Must follow the reset, which empties the directory too.
    c.directory = directory ? directory : "";
}

bool STAT_TRANSFEROPEN()
{
    return loaded() && component().open();
}
int16_t STAT_INITUSERDICTIONARY(const int16_t* count)
{
    // This call answers -1 without a component, where the others that return a number answer 1.
    return loaded() ? component().init(count) : -1;
}
int16_t STAT_ADDUSERVARIABLE(const int32_t* index, const char* name, const int16_t* type, const int16_t* length,
                             const int16_t* options)
{
    return loaded() ? component().add(index, name, type, length, options) : 1;
}
int16_t STAT_TRANSFERCREATEFILE(const int16_t* fileType, const char* name)
{
    return loaded() ? component().create(fileType, name) : 1;
}
int16_t STAT_SETVARIABLEDATA(const int32_t* index, const void* data)
{
    return loaded() ? component().set(index, data) : 1;
}
int16_t STAT_WRITERECORD()
{
    return loaded() ? component().write() : 1;
}
int16_t STAT_TRANSFERCLOSE()
{
    return loaded() ? component().close() : 1;
}
void STAT_GETERROR(char* text, int16_t* length)
{
    if (loaded()) {
        component().error_(text, length);
        return;
    }
    // Without a component the text buffer is left untouched and only the length says that it is
    // empty.
    if (length != nullptr)
        *length = 0;
}

int16_t STAT_READFILE(const char* path, const int16_t* kind, void* context, StatVariableCall variable,
                      StatValueCall value)
{
    if (!loaded() || component().read == nullptr)
        return 1;
    return component().read(path, kind, context, variable, value);
}

const std::string& statTransferLoadError()
{
    // A reference to the live string, not a copy: a later load or change of directory alters what
    // the caller sees. It is empty before the first attempt.
    return component().error;
}

void XTRMOT(int32_t, int32_t)
{
    // Both arguments are ignored. The insert is the load error when there is one, else the
    // component's name.
    const std::string& why = component().error;
    rtMessage(msg::kNoComponent, why.empty() ? std::string("ZOLSTAT") : why);
}

}  // namespace zolva::engine
