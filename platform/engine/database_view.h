// The indexed view of a ZOLVA database: TABLE FILE NAME.FIELD reads only the root instances
// whose FIELD, an indexed field of the root segment, holds a value of the request's EQ test on
// it, found through the field's index.
#pragma once

#include <string>
#include <string_view>

namespace zolva::engine {

// The indexed field the request being run names (empty: the whole file).
void setIndexedView(std::string_view field);
const std::string& indexedView();

// Sets SETPAR +194 and +196 for the request's file after its field table is laid out: both the
// indexed field's number for a view; a previous request's view is cleared. A view of a field that is not known, of a file
// that is not a database, or of a field without an index in the root segment gives its message
// with the error byte set, and answers false.
bool setUpIndexedView();

}  // namespace zolva::engine
