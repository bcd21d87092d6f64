// zavize, the engine program: for now it lists what a master file describes.
#include "platform/engine/master_listing.h"
#include "platform/engine/master_lookup.h"
#include "platform/schema/master_file.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int usage()
{
    std::fputs("usage: zavize --fields MASTER\n"
               "  lists the segments, fields and defines of the master file MASTER\n"
               "  (a path, or a name looked up as NAME.MAS here and along ZOLPATH)\n",
               stderr);
    return 2;
}

int listFields(const char* name)
{
    using namespace zolva;
    const auto path = engine::findMasterFile(name, engine::masterSearchPath());
    if (!path) {
        std::fprintf(stderr, "zavize: MASTER FILE NOT FOUND: %s\n", name);
        return 1;
    }
    const schema::CMASTERFILE master(*path, 0);
    if (master.GETERROR() != 0) {
        std::fprintf(stderr, "zavize: %s: %s\n", path->c_str(), master.GETPARSEERRORMSG().c_str());
        return 1;
    }
    std::fputs(engine::listMasterFields(master).c_str(), stdout);
    return std::ferror(stdout) ? 1 : 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--fields") == 0)
        return listFields(argv[2]);
    return usage();
}
