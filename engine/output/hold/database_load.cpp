// HLDLOD: the database description of a HOLD FORMAT ZOLVA through the HOLD record routines, and
// the generated procedure ZOL$HOLD.ZEX that loads the held records into the database.
#include "engine/output/hold/database_load.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/smlbuf.h"
#include "engine/output/hold/extract_columns.h"
#include "engine/output/hold/extract_writers.h"
#include "engine/output/hold/held_columns.h"
#include "engine/output/hold/held_index.h"
#include "platform/engine/data_files.h"
#include "platform/engine/database_files.h"
#include "platform/engine/access_methods.h"
#include "platform/engine/hold_services.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/server_tables.h"
#include "platform/win/directories.h"

namespace zolva::engine::output {

namespace {

constexpr std::string_view kHeldName = "ZOL$HOLD";

// A fixed text without the blanks (or zero bytes of a word never set) around it.
std::string trimmed(std::string_view text)
{
    const size_t a = text.find_first_not_of(std::string_view(" \0", 2));
    if (a == std::string_view::npos)
        return {};
    return std::string(text.substr(a, text.find_last_not_of(std::string_view(" \0", 2)) - a + 1));
}

// A text placed from a 1-based column, blanks before it.
void putAt(std::string& line, size_t column, std::string_view text)
{
    if (line.size() < column - 1 + text.size())
        line.resize(column - 1 + text.size(), ' ');
    line.replace(column - 1, text.size(), text);
}

std::string fileLine(const std::string& word, const std::string& database)
{
    std::string line = word.substr(0, 8);
    putAt(line, 10, "FILE");
    putAt(line, 16, database);
    return line;
}

std::string& lastProcedure()
{
    static std::string path;
    return path;
}

std::string fieldText(int16_t field, bool alias)
{
    std::array<char, 64> buffer{};
    const int32_t n = alias ? rtFieldNameEnd(field, buffer) : rtFieldName(field, buffer);
    return std::string(buffer.data(), static_cast<size_t>(std::max(n, 0)));
}

bool indexed(int16_t field)
{
    const auto list = heldIndexList();
    return std::find(list.begin(), list.end(), field) != list.end();
}

// The description: a segment per held BY column of a new database (the last one also holds
// the data columns), one segment "S0" of every held field for an existing one.
int32_t describe(const std::string& database, bool newDatabase, int32_t& sethmode, const std::string& server)
{
    sethmode = SETHMODE(database, server.empty() ? std::string("ZOL") : server);
    HOLDR();
    HOLDR4();
    const auto columns = heldColumns(false);
    const auto sub = engineBlock<BRKBLK>();
    const bool numbered = engineBlock<HOLDBLK>().numberedSegments() == 1;
    std::vector<const ExtractColumn*> keys, data;
    for (const ExtractColumn& column : columns)
        (column.kind == HeldKind::byColumn ? keys : data).push_back(&column);
    // A field that may be missing stays so when the held records keep missing values: the load
    // stores them as missing, and a report on the database shows them so.
    const bool missingOn = engineBlock<HLDNAM>().missingFlag() != 0;
    const auto fldtab = engineBlock<FLDTAB>();
    const auto field = [&](const ExtractColumn& column) {
        // A server table's columns are its fields' aliases: a field without one names its column.
        std::string alias = fieldText(column.field, true);
        if (!server.empty() && alias.find_first_not_of(' ') == std::string::npos)
            alias = fieldText(column.field, false);
        const bool missing = missingOn && column.field > 0 && column.field <= fldtab.fieldCount() &&
                             fldtab.field(column.field).mayBeMissing();
        HOLDR1(fieldText(column.field, false), alias, column.format, indexed(column.field), fieldTitle(column.field),
               missing);
    };
    if (!newDatabase || keys.empty()) {
        // Without sort keys the records keep their order of entry.
        HOLDR5(newDatabase ? "S1" : "S0", 0, "S0");
        if (!newDatabase)
            HOLDR6();
        for (const ExtractColumn& column : columns)
            field(column);
    } else {
        for (size_t k = 0; k < keys.size(); ++k) {
            std::string name = (sub.keyOrder(keys[k]->index) & 1) ? "SH" : "S";
            if (numbered || keys.size() > 1)
                name += std::to_string(k + 1);
            // Each level is keyed by its sort field, in the order of its BY phrase.
            HOLDR5(name, static_cast<int32_t>(k), name.starts_with("SH") ? "SH1" : "S1");
            field(*keys[k]);
            if (k + 1 == keys.size())
                for (const ExtractColumn* column : data)
                    field(*column);
        }
    }
    return HOLDR2();
}

}  // namespace

std::vector<std::string> loadProcedureLines(const LoadProcedure& load)
{
    std::vector<std::string> lines;
    lines.emplace_back("SET MESSAGE=OFF");
    if (load.turnZol441Off)
        lines.emplace_back("SET ZOL441=OFF");
    if (load.newDatabase && !load.masterExisted) {
        lines.emplace_back("USE REPLACE");
        lines.push_back(load.database + ".ZOL NEW");
        lines.emplace_back("END");
    }
    lines.push_back(trimmed(fileLine(load.createWord, load.database)));
    // Each step is checked, for a new database as for an existing one: a failed step skips the
    // rest of the load and the deletes, so that the held records are kept.
    lines.emplace_back("-RUN");
    lines.emplace_back("-IF &RETCODE NE 0 GOTO THEEND;");
    lines.push_back(trimmed(fileLine(load.modifyWord, load.database)));
    std::string fixform = "FIXFORM FROM";
    putAt(fixform, 14, kHeldName);
    putAt(fixform, 22, " ALIAS");
    lines.push_back(fixform);
    lines.emplace_back("MATCH *");
    lines.emplace_back("ON NOMATCH INCLUDE");
    lines.emplace_back("ON MATCH INCLUDE");
    std::string data = "DATA ON ";
    putAt(data, 9, kHeldName);
    lines.push_back(data);
    lines.emplace_back("END");
    lines.emplace_back("-RUN");
    lines.emplace_back("-IF &RETCODE NE 0 GOTO THEEND;");
    // The deletes come before the end label: a failed load keeps its held records.
    lines.push_back("DOS DEL " + std::string(kHeldName) + ".FTM");
    lines.push_back("DOS DEL " + std::string(kHeldName) + ".MAS");
    lines.push_back("DOS DEL " + (load.procedurePath.empty() ? std::string(kHeldName) + ".ZEX" : load.procedurePath));
    lines.emplace_back("-THEEND");
    if (load.messagesWereOn)
        lines.emplace_back("SET MESSAGE=ON");
    if (load.turnZol441Off)
        lines.emplace_back("SET ZOL441=ON");
    return lines;
}

const std::string& loadProcedurePath()
{
    return lastProcedure();
}

}  // namespace zolva::engine::output

extern "C" void HLDLOD()
{
    using namespace zolva::engine;
    using namespace zolva::engine::output;
    auto names = engineBlock<HLDNAM>();
    auto hold = engineBlock<HOLDBLK>();
    auto req = engineBlock<REQSTS>();
    const auto pagset = engineBlock<SETPAR>();
    lastProcedure().clear();
    std::string database = trimmed(names.savedName());
    if (database.empty())
        database = trimmed(names.holdName());
    const bool newDatabase = hold.targetType() == -1;
    // A database interface's target: a server table, described by a master of its suffix.
    const std::string server = newDatabase ? std::string() : NTGSUF(hold.targetType());

    const auto failLoad = [&](int32_t message, std::string_view insert) {
        req.setCurrentWord(insert);
        req.setMessageNumber(message);
        rtMessage(message, insert);
        req.setErrorByte(1);
        hold.setNumberedSegments(0);
        hold.setTargetType(-1);
    };
    const auto resetNames = [&] {
        names.setSavedName(database);
        names.setHoldName(kHeldName);
        hold.setIndexCount(0);
    };

    // A HOLD makes again only what a HOLD made: another master or database of the name stays.
    if (newDatabase) {
        const auto file = zolva::engine::heldFilePath(database, "ZOL");
        if (!mayReplaceHeldFiles(database) || (file && !mayReplaceDatabase(*file))) {
            if (req.messageNumber() == 0)
                failLoad(msg::kNotWrittenByHold, file ? *file : database);
            hold.setNumberedSegments(0);
            resetNames();
            return;
        }
    }
    int32_t sethmode = 0;
    const int32_t described = describe(database, newDatabase, sethmode, server);
    CLRHMODE();
    if (described != 0 || req.messageNumber() != 0) {
        if (req.messageNumber() == 0)
            failLoad(described, database);
        resetNames();
        return;
    }
    // A master of the table that is not HOLD's is kept with its access file; the load then
    // finds the table there and adds nothing.
    if (!server.empty() && sethmode == 0 && !writeServerAccess(database, server)) {
        failLoad(msg::kNoLayoutSpace, database);
        resetNames();
        return;
    }
    if (pagset.fileCheckLevel() > 1) {
        const auto path = zolva::engine::heldFilePath(database, "ZOL");
        std::error_code error;
        if (path && std::filesystem::exists(*path, error) && !std::filesystem::is_regular_file(*path, error)) {
            failLoad(msg::kFileState, database);
            resetNames();
            return;
        }
    }
    const auto place = zolva::win::privatePath(std::string(kHeldName) + ".ZEX");
    LoadProcedure load;
    load.database = database;
    load.newDatabase = newDatabase;
    load.masterExisted = sethmode > 0;
    load.turnZol441Off = engineBlock<SETOPT>().zol441State() == 0;
    load.messagesWereOn = pagset.messageSetting() == 0;
    const auto outknd = engineBlock<OUTKND>();
    if (!trimmed(outknd.createWord()).empty())
        load.createWord = trimmed(outknd.createWord());
    if (!trimmed(outknd.modifyWord()).empty())
        load.modifyWord = trimmed(outknd.modifyWord());
    load.procedurePath = place.error.empty() ? place.path : std::string{};
    std::string text;
    for (const std::string& line : loadProcedureLines(load))
        text += line + "\n";
    // The procedure goes into the private directory, written whole or not at all.
    const auto written =
        place.error.empty() ? zolva::win::writePrivateFile(std::string(kHeldName) + ".ZEX", text) : place;
    if (!written.error.empty()) {
        failLoad(msg::kNoLayoutSpace, {});
        resetNames();
        return;
    }
    lastProcedure() = written.path;
    if (newDatabase) {
        const std::string mode(pagset.fileMode());
        const std::array<std::string_view, 7> words = {"FILEDEF", database, "DISK", database, "ZOL", mode, kCommandEnd};
        rtCommand(words);
    }
    resetNames();
}
