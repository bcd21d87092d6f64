// The string table: one map from id to text for the whole program.
#include "platform/ui/strings.h"

#include <unordered_map>

namespace zolva::ui {

namespace {

std::unordered_map<int, QString>& table()
{
    static std::unordered_map<int, QString> strings;
    return strings;
}

}  // namespace

QString loadString(int id)
{
    const auto found = table().find(id);
    return found == table().end() ? QString() : found->second;
}

bool hasString(int id)
{
    return table().contains(id);
}

void registerStrings(std::initializer_list<std::pair<int, const char*>> strings)
{
    for (const auto& [id, text] : strings)
        table()[id] = QString::fromUtf8(text != nullptr ? text : "");
}

}  // namespace zolva::ui
