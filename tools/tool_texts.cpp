// The command tools' texts.
#include "tools/tool_texts.h"

#include <map>

namespace zolva::tools {

namespace {

// Keeps the tools' texts in one map shared by registration and lookup, built on first use so that
// it exists however early a text is registered.
std::map<int, QString>& texts()
{
    static std::map<int, QString> table;
    return table;
}

}  // namespace

void RegisterToolTexts(std::initializer_list<std::pair<int, const char*>> list)
{
    for (const auto& [id, text] : list)
        texts()[id] = QString::fromUtf8(text);
}

QString ToolText(int id)
{
    const auto found = texts().find(id);
    return found == texts().end() ? QString() : found->second;
}

}  // namespace zolva::tools
