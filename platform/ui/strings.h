// The program's string table: texts by id, registered by the module that owns
// each id (the shell registers its own texts), fetched by id where they are shown.
#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

namespace zolva::ui {

// The text of the id; empty when no text has that id.
QString loadString(int id);
// True when a text has that id (an id may have an empty text).
bool hasString(int id);
// Adds texts (UTF-8) to the table; a later registration of an id replaces the earlier.
void registerStrings(std::initializer_list<std::pair<int, const char*>> strings);

}  // namespace zolva::ui
