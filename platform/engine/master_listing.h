// The listing of what a master file describes: the file, its segments with
// their fields and defines, as the engine program prints it.
#pragma once

#include <string>

namespace zolva::schema {
class CMASTERFILE;
}

namespace zolva::engine {

// One header line for the file, then per segment a line with its name, type
// and parent (or cross reference) and a line per field and define.
std::string listMasterFields(const schema::CMASTERFILE& master);

}  // namespace zolva::engine
