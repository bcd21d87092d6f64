// The report library's style-sheet exports as the workbench uses them: libzvtable.so loaded by
// its path, a sheet parsed with _SSPGO, its nodes found with _FINDNODE2, and released with
// _FREEPARSE.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/blocks/work_pool.h"
#include "engine/style/style_records.h"

namespace zolva::engine {
namespace {

using style::SSNODE;
using style::SSSHEET;

TEST(StyleLibraryTest, TheWorkbenchParsesASheetThroughTheLoadedLibrary)
{
    const std::filesystem::path path = std::filesystem::path(ZOLVA_BINDIR) / "libzvtable.so";
    if (!std::filesystem::exists(path))
        ZOLVA_SKIP_MISSING() << "libzvtable.so is not built in " << ZOLVA_BINDIR;
    setenv("ZOLPATH", ZOLVA_EXAMPLES, 1);
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto* parse = reinterpret_cast<void (*)(SSSHEET*)>(dlsym(library, "_SSPGO"));
    auto* find = reinterpret_cast<SSNODE* (*)(const SSNODE*, const SSSHEET*)>(dlsym(library, "_FINDNODE2"));
    auto* defaults = reinterpret_cast<int16_t (*)(SSNODE*)>(dlsym(library, "_SSDEFAULTSELECTORS"));
    auto* release = reinterpret_cast<void (*)(SSSHEET*)>(dlsym(library, "_FREEPARSE"));
    ASSERT_TRUE(parse && find && defaults && release);

    // The sheet record and its name live in the engine's arena, as the library's links do.
    PoolOffset sheetPlace = 0, namePlace = 0;
    auto* sheet = reinterpret_cast<SSSHEET*>(rtPoolTake(sizeof(SSSHEET), sheetPlace));
    char* name = reinterpret_cast<char*>(rtPoolTake(16, namePlace));
    ASSERT_TRUE(sheet != nullptr && name != nullptr);
    std::memset(sheet, 0, sizeof(SSSHEET));
    std::memcpy(name, "SALES", 6);
    sheet->name = style::styleLink(name);
    parse(sheet);
    EXPECT_EQ(+sheet->result, 0);
    EXPECT_EQ(+sheet->orientation, 1);  // LANDSCAPE
    ASSERT_NE(+sheet->root, 0);

    const struct {
        int16_t type, line, object, item;
        int16_t size, style;
    } cases[] = {
        {5, 1, 1, 1, 14, 1},    // HEADING LINE=1: SIZE=14, BOLD
        {5, 2, 1, 1, 9, 2},     // HEADING LINE=2: ITALIC, the report's size
        {1, -1, -1, -1, 9, 0},  // DATA: the report's own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type * 10 + c.line);
        SSNODE query;
        defaults(&query);
        query.selector[style::kSelType] = c.type;
        query.selector[style::kSelLine] = c.line;
        query.selector[style::kSelObject] = c.object;
        query.selector[style::kSelItem] = c.item;
        const SSNODE* node = find(&query, sheet);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->selector[style::kSelType], c.type == 1 ? -1 : c.type);
        EXPECT_EQ(+node->text.size, c.size);
        EXPECT_EQ(+node->text.style, c.style);
    }
    release(sheet);
    EXPECT_EQ(+sheet->root, 0);
    rtPoolFree(16, namePlace);
    rtPoolFree(sizeof(SSSHEET), sheetPlace);
    dlclose(library);
}

}  // namespace
}  // namespace zolva::engine
