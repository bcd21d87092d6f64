// The command tools' own texts by id. They are kept apart from the program's string table:
// the tools number their texts as the engine interface does, and some of those numbers name
// other texts of the shell there.
#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

namespace zolva::tools {

// Adds texts (UTF-8); a later text of an id replaces the earlier.
void RegisterToolTexts(std::initializer_list<std::pair<int, const char*>> texts);
// The text of the id; empty when none has it.
QString ToolText(int id);

}  // namespace zolva::tools
