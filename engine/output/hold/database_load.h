// HOLD FORMAT ZOLVA: the database description of the held records and the procedure
// ZOL$HOLD.ZEX that creates (or opens) the database and loads them.
#pragma once

#include <string>
#include <vector>

namespace zolva::engine::output {

// What the load procedure's lines depend on.
struct LoadProcedure {
    std::string database;        // the database's name (the HOLD AS name)
    bool newDatabase = true;     // HOLDBLK's target word -1
    bool masterExisted = false;  // SETHMODE found the database's description already
    bool turnZol441Off = true;   // the ZOL441 state word was 0
    bool messagesWereOn = true;  // the message setting was 0
    std::string createWord = "CREATE";
    std::string modifyWord = "MODIFY";
    std::string procedurePath;  // where the procedure itself is written
};

// The lines of ZOL$HOLD.ZEX, one command each, without trailing blanks.
std::vector<std::string> loadProcedureLines(const LoadProcedure& load);

// The path of the procedure the last HLDLOD wrote (empty when it wrote none), for the EX
// command the HOLD pass plants after the request.
const std::string& loadProcedurePath();

}  // namespace zolva::engine::output
