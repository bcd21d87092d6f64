// The ODBC data sources of the driver manager, asked through its three entry points.
#include "tools/server_settings.h"

#include <dlfcn.h>

namespace zolva::tools {

namespace {

using SqlReturn = short;
using AllocEnv = SqlReturn (*)(void** environment);
using DataSources = SqlReturn (*)(void* environment, unsigned short direction, unsigned char* name, short nameSize,
                                  short* nameLength, unsigned char* description, short descriptionSize,
                                  short* descriptionLength);
using FreeEnv = SqlReturn (*)(void* environment);

constexpr unsigned short kFetchNext = 1;
constexpr unsigned short kFetchFirst = 2;

// The driver manager, loaded by its name while the listing runs. It is never unloaded: the
// manager keeps its settings cache for the life of the process, and a second listing reuses it.
class DriverManager {
public:
    DriverManager() : handle_(dlopen("libodbc.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
    ~DriverManager()
    {
        if (handle_ != nullptr)
            dlclose(handle_);
    }
    DriverManager(const DriverManager&) = delete;
    DriverManager& operator=(const DriverManager&) = delete;
    template <typename F>
    F entry(const char* name) const
    {
        return handle_ != nullptr ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
    }

private:
    void* handle_;
};

}  // namespace

QStringList ListOdbcSources()
{
    QStringList sources;
    const DriverManager manager;
    const auto alloc = manager.entry<AllocEnv>("SQLAllocEnv");
    const auto list = manager.entry<DataSources>("SQLDataSources");
    const auto free = manager.entry<FreeEnv>("SQLFreeEnv");
    if (alloc == nullptr || list == nullptr || free == nullptr)
        return sources;
    void* environment = nullptr;
    if (alloc(&environment) != 0)
        return sources;
    unsigned char name[64] = {};
    unsigned char description[64] = {};
    short nameLength = 0;
    short descriptionLength = 0;
    for (SqlReturn r = list(environment, kFetchFirst, name, sizeof name, &nameLength, description, sizeof description,
                            &descriptionLength);
         r == 0 || r == 1; r = list(environment, kFetchNext, name, sizeof name, &nameLength, description,
                                    sizeof description, &descriptionLength)) {
        sources.append(QString::fromLocal8Bit(reinterpret_cast<const char*>(name)));
    }
    free(environment);
    return sources;
}

}  // namespace zolva::tools
