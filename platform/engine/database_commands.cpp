// The database commands of a procedure: CREATE FILE, MODIFY FILE with the phrases of a load, and
// REBUILD (REBUILD, REORG DUMP and LOAD, INDEX, CHECK) on the ZOLVA databases.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/blocks/engslots.h"
#include "engine/blocks/setpar.h"
#include "platform/engine/data_files.h"
#include "platform/engine/database_files.h"
#include "platform/engine/master_lookup.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/server_tables.h"
#include "platform/engine/procedure.h"
#include "platform/schema/master_field.h"
#include "platform/schema/master_file.h"
#include "platform/schema/master_segment.h"
#include "platform/win/names.h"

namespace zolva::engine {

namespace {

std::vector<std::string> wordsOf(std::string_view line)
{
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::string upper(std::string_view text)
{
    return win::upperCopy(text);
}

bool messagesOn()
{
    return engineBlock<SETPAR>().messageSetting() == 0;
}

// The name of a database given as a name or as a path to its file.
std::string databaseName(std::string_view given)
{
    std::string name(win::trimBlanks(given));
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    return upper(name);
}

std::string countText(int64_t n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%8lld", static_cast<long long>(n));
    return text;
}

// The phrases of a MODIFY that this engine carries out.
struct ModifyPlan {
    std::string database;
    std::string fixformMaster;
    bool byAlias = false;
    bool matchAll = false;
    bool includeOnNoMatch = false;
    bool includeOnMatch = false;
    std::string ddname;
};

// One field of the FIXFORM record: its place in the record and the database field it fills.
struct HeldField {
    size_t position = 0;
    size_t width = 0;
    bool mayBeMissing = false;
    int segment = -1;  // database segment, -1 when the database has no such field
    int field = -1;
    std::string name;
};

// One layout of the FIXFORM records: its fields, the record type that marks it (none when the
// records have one layout), and the database segments it fills, from the root.
struct RecordLayout {
    std::string segmentName;
    std::string tag;
    size_t tagPosition = 0;
    std::vector<HeldField> fields;
    int lowest = -1;
    std::vector<int> path;
};

}  // namespace

int ProcedureRunner::runDatabaseVerb(std::span<const std::string> lines, std::size_t& index, const Place& place)
{
    const std::vector<std::string> first = wordsOf(lines[index]);
    const std::string verb = upper(first.empty() ? std::string() : first[0]);
    if (verb == "CREATE")
        return createDatabase(first, index, place);
    if (verb == "MODIFY")
        return modifyDatabase(lines, index, place);
    return rebuildDatabase(lines, index, place);
}

int ProcedureRunner::createDatabase(const std::vector<std::string>& words, std::size_t& index, const Place& place)
{
    ++index;
    if (words.size() < 3 || upper(words[1]) != "FILE") {
        fail(msg::kCreateWithoutFile, {}, place);
        return kRunFailed;
    }
    const std::string name = databaseName(words[2]);
    const DatabaseMaster master = databaseMaster(name, true);
    if (!master.layout) {
        fail(master.message, master.insert, place);
        return kRunFailed;
    }
    if (master.server) {
        const ServerChange made = createServerTable(*master.layout, master.masterPath, master.suffix);
        if (made.message != 0) {
            fail(made.message, made.insert, place);
            return kRunFailed;
        }
        if (messagesOn())
            terminal_.putLine(" NEW TABLE " + name);
        return kRunSucceeded;
    }
    const DatabaseFile file = locateDatabase(name);
    if (file.readOnly) {
        fail(msg::kDatabaseReadOnly, file.path, place);
        return kRunFailed;
    }
    std::error_code error;
    if (std::filesystem::exists(file.path, error)) {
        // A HOLD's load makes again only a database a HOLD made; any CREATE replaces only a
        // database, never another file of the name.
        zoldb::Status status;
        const bool isDatabase = zoldb::Database::open(file.path, true, nullptr, status) != nullptr;
        if (master.heldByHold && !mayReplaceDatabase(file.path)) {
            fail(isDatabase ? msg::kNotWrittenByHold : msg::kNotADatabase, file.path, place);
            return kRunFailed;
        }
        if (!isDatabase && status.fault != zoldb::Fault::busy) {
            fail(msg::kNotADatabase, file.path, place);
            return kRunFailed;
        }
    }
    const zoldb::Status made = zoldb::Database::create(file.path, *master.layout, master.heldByHold);
    if (!made) {
        fail(faultMessage(made.fault), file.path, place);
        return kRunFailed;
    }
    if (messagesOn())
        terminal_.putLine(" NEW FILE " + file.path);
    return kRunSucceeded;
}

int ProcedureRunner::modifyDatabase(std::span<const std::string> lines, std::size_t& index, const Place& place)
{
    // The phrases first, up to END: nothing is read before all of them are known.
    ModifyPlan plan;
    std::optional<std::string> refused;
    bool ended = false;
    const std::vector<std::string> head = wordsOf(lines[index]);
    ++index;
    if (head.size() < 3 || upper(head[1]) != "FILE")
        refused = std::string(win::trimBlanks(lines[index - 1]));
    else
        plan.database = databaseName(head[2]);
    for (; index < lines.size() && !ended; ++index) {
        const std::vector<std::string> w = wordsOf(lines[index]);
        if (w.empty())
            continue;
        std::vector<std::string> u;
        for (const std::string& word : w)
            u.push_back(upper(word));
        if (u[0] == "END" && u.size() == 1) {
            ended = true;
        } else if (u[0] == "FIXFORM" && u.size() >= 3 && u.size() <= 4 && u[1] == "FROM" &&
                   (u.size() == 3 || u[3] == "ALIAS")) {
            plan.fixformMaster = w[2];
            plan.byAlias = u.size() == 4;
        } else if (u == std::vector<std::string>{"MATCH", "*"}) {
            plan.matchAll = true;
        } else if (u == std::vector<std::string>{"ON", "NOMATCH", "INCLUDE"}) {
            plan.includeOnNoMatch = true;
        } else if (u == std::vector<std::string>{"ON", "MATCH", "INCLUDE"}) {
            plan.includeOnMatch = true;
        } else if (u.size() == 3 && u[0] == "DATA" && u[1] == "ON") {
            plan.ddname = u[2];
        } else if (!refused) {
            refused = std::string(win::trimBlanks(lines[index]));
        }
    }
    if (!ended) {
        fail(msg::kModifyWithoutEnd, {}, place);
        return kRunFailed;
    }
    if (!refused && (plan.fixformMaster.empty() || plan.ddname.empty() || !plan.matchAll))
        refused = plan.fixformMaster.empty() ? "FIXFORM" : plan.ddname.empty() ? "DATA ON" : "MATCH";
    if (refused) {
        fail(msg::kModifyPhraseNotAvailable, *refused, place);
        return kRunFailed;
    }

    OpenDatabase open = openDatabase(plan.database, true);
    if (!open.database) {
        fail(open.message, open.insert, place);
        return kRunFailed;
    }
    zoldb::Database& db = *open.database;
    const zoldb::Layout& layout = db.layout();

    // The FIXFORM master: its fields one after the other by their ACTUAL widths.
    const auto heldPath = findMasterFile(plan.fixformMaster, masterSearchPath());
    if (!heldPath) {
        fail(msg::kModifyMasterNotRead, plan.fixformMaster, place);
        return kRunFailed;
    }
    const schema::CMASTERFILE heldMaster{std::filesystem::path(*heldPath)};
    if (heldMaster.GETERROR() != 0) {
        fail(msg::kModifyMasterNotRead, *heldPath, place);
        return kRunFailed;
    }
    // A FIXFORM master whose segments each have a RECTYPE field describes records of several
    // layouts, each segment's own (its fields from the record's start), told apart by the
    // RECTYPE's alias: each record fills its segment under the last instance of its parent.
    // Otherwise one record holds the fields of every segment, one after the other.
    size_t withFields = 0;
    bool typed = true;
    for (const schema::CMASTERSEGMENT* segment : heldMaster.segments()) {
        if (segment->fields().empty())
            continue;
        ++withFields;
        bool hasType = false;
        for (const schema::CMASTERFIELD* f : segment->fields())
            hasType = hasType || upper(win::trimBlanks(f->GETNAME())) == "RECTYPE";
        typed = typed && hasType;
    }
    typed = typed && withFields > 1;
    std::vector<RecordLayout> layouts(typed ? withFields : 1);
    size_t position = 0;
    size_t which = 0;
    for (const schema::CMASTERSEGMENT* segment : heldMaster.segments()) {
        if (segment->fields().empty())
            continue;
        RecordLayout& record = layouts[typed ? which++ : 0];
        if (typed) {
            position = 0;
            record.segmentName = upper(win::trimBlanks(segment->GETSEGNAME()));
        }
        for (const schema::CMASTERFIELD* f : segment->fields()) {
            const auto actual = f->actualInfo();
            if (!actual) {
                fail(msg::kModifyMasterNotRead, *heldPath + ": " + f->GETNAME(), place);
                return kRunFailed;
            }
            HeldField h;
            h.position = position;
            h.width = static_cast<size_t>(std::max(actual->width, 0));
            h.mayBeMissing = f->GETMISSING() != 0;
            h.name = upper(win::trimBlanks(f->GETNAME()));
            const std::string alias = upper(win::trimBlanks(f->GETALIAS()));
            position += h.width;
            if (typed && h.name == "RECTYPE") {
                record.tag = alias;
                record.tag.resize(h.width, ' ');
                record.tagPosition = h.position;
            }
            // A field of the segment of the same name first, else of any segment.
            const int own = layout.segmentIndex(record.segmentName);
            for (int pass = typed && own >= 0 ? 0 : 1; pass < 2 && h.segment < 0; ++pass)
                for (size_t s = 0; s < layout.segments.size() && h.segment < 0; ++s) {
                    if (pass == 0 && static_cast<int>(s) != own)
                        continue;
                    for (size_t g = 0; g < layout.segments[s].fields.size(); ++g) {
                        const zoldb::FieldLayout& target = layout.segments[s].fields[g];
                        const bool same =
                            plan.byAlias && !alias.empty() ? upper(target.alias) == alias : target.name == h.name;
                        if (same) {
                            h.segment = static_cast<int>(s);
                            h.field = static_cast<int>(g);
                            break;
                        }
                    }
                }
            if (h.segment > record.lowest)
                record.lowest = h.segment;
            record.fields.push_back(std::move(h));
        }
    }
    // The path a record fills: the lowest segment given and its parents, from the root.
    for (RecordLayout& record : layouts)
        for (int s = record.lowest; s >= 0; s = layout.segments[static_cast<size_t>(s)].parent)
            record.path.insert(record.path.begin(), s);
    // The instance each segment's last record matched or added: the parent of the next record
    // of a segment below it.
    std::vector<int64_t> current(layout.segments.size(), 0);

    const auto dataPath = dataFilePath(plan.ddname);
    std::ifstream data;
    if (dataPath)
        data.open(*dataPath, std::ios::binary);
    if (!dataPath || !data) {
        fail(msg::kModifyDataNotRead, dataPath ? *dataPath : plan.ddname, place);
        return kRunFailed;
    }

    zoldb::Status status = db.begin();
    if (!status) {
        fail(faultMessage(status.fault), open.file.path, place);
        return kRunFailed;
    }
    int64_t total = 0, accepted = 0, rejected = 0, input = 0;
    std::string record;
    std::vector<std::vector<zoldb::Value>> values(layout.segments.size());
    while (std::getline(data, record)) {
        if (!record.empty() && record.back() == '\r')
            record.pop_back();
        ++total;
        for (size_t s = 0; s < layout.segments.size(); ++s)
            values[s].assign(layout.segments[s].fields.size(), zoldb::Value{});
        // The record's layout: the one whose record type it carries.
        const RecordLayout* kind = layouts.empty() ? nullptr : &layouts.front();
        if (typed) {
            kind = nullptr;
            for (const RecordLayout& candidate : layouts)
                if (!candidate.tag.empty() && candidate.tagPosition + candidate.tag.size() <= record.size() &&
                    record.compare(candidate.tagPosition, candidate.tag.size(), candidate.tag) == 0) {
                    kind = &candidate;
                    break;
                }
        }
        if (kind == nullptr || kind->path.empty()) {
            ++rejected;
            fail(msg::kModifyRecordRejected, std::to_string(total) + ": RECTYPE", place);
            continue;
        }
        std::string bad;
        for (const HeldField& h : kind->fields) {
            if (h.segment < 0)
                continue;
            const std::string_view text =
                h.position < record.size() ? std::string_view(record).substr(h.position, h.width) : std::string_view{};
            const zoldb::FieldLayout& target =
                layout.segments[static_cast<size_t>(h.segment)].fields[static_cast<size_t>(h.field)];
            if (!zoldb::valueFromText(target.kind, text, h.mayBeMissing,
                                      values[static_cast<size_t>(h.segment)][static_cast<size_t>(h.field)]) &&
                bad.empty())
                bad = target.name;
        }
        // A record of one layout fills its own segment under its parent's last instance.
        std::vector<int> path = kind->path;
        int64_t parent = 0;
        if (typed) {
            const int s = path.back();
            const int up = layout.segments[static_cast<size_t>(s)].parent;
            parent = up < 0 ? 0 : current[static_cast<size_t>(up)];
            if (up >= 0 && parent == 0 && bad.empty())
                bad = "NO " + layout.segments[static_cast<size_t>(up)].name + " BEFORE IT";
            path = {s};
        }
        if (!bad.empty()) {
            ++rejected;
            fail(msg::kModifyRecordRejected, std::to_string(total) + ": " + bad, place);
            continue;
        }
        // Matched keys are entered from the root; the first segment without a match and those
        // below it are included; when every one matches, the lowest is included again.
        bool including = false, changed = false;
        for (size_t i = 0; i < path.size(); ++i) {
            const int s = path[i];
            const bool last = i + 1 == path.size();
            std::optional<int64_t> match;
            if (!including)
                match = db.findMatch(s, parent, values[static_cast<size_t>(s)]);
            if (match)
                current[static_cast<size_t>(s)] = *match;
            if (match && !last) {
                parent = *match;
                continue;
            }
            if (!match && !including && !plan.includeOnNoMatch)
                break;
            if (match && !plan.includeOnMatch)
                break;
            including = true;
            parent = db.insert(s, parent, values[static_cast<size_t>(s)], status);
            if (!status)
                break;
            current[static_cast<size_t>(s)] = parent;
            ++input;
            changed = true;
        }
        if (!status)
            break;
        // The instances below a segment given belong to its earlier instance: a record of a
        // child segment now goes under the new one.
        for (size_t d = 0; d < layout.segments.size(); ++d)
            for (int p = layout.segments[d].parent; p >= 0; p = layout.segments[static_cast<size_t>(p)].parent)
                if (p == path.back()) {
                    current[d] = 0;
                    break;
                }
        changed ? ++accepted : ++rejected;
    }
    if (status)
        status = db.commit();
    else
        db.rollback();
    if (!status) {
        fail(faultMessage(status.fault), open.file.path, place);
        return kRunFailed;
    }
    if (open.master.server) {
        const ServerChange added = insertServerRows(db, open.master.masterPath, open.master.suffix);
        if (added.message != 0) {
            fail(added.message, added.insert, place);
            return kRunFailed;
        }
    }
    if (messagesOn()) {
        terminal_.putLine(" TRANSACTIONS:         TOTAL =" + countText(total) + "  ACCEPTED=" + countText(accepted) +
                          "  REJECTED=" + countText(rejected));
        terminal_.putLine(" SEGMENTS:             INPUT =" + countText(input) + "  UPDATED =" + countText(0) +
                          "  DELETED =" + countText(0));
    }
    return kRunSucceeded;
}

int ProcedureRunner::rebuildDatabase(std::span<const std::string> lines, std::size_t& index, const Place& place)
{
    ++index;
    // The answers follow one a line: the function, its phase, the file, the field or criteria.
    const auto answer = [&]() -> std::string {
        while (index < lines.size()) {
            const std::string_view line = win::trimBlanks(lines[index++]);
            if (!line.empty())
                return std::string(line);
        }
        return {};
    };
    const std::string function = upper(answer());
    std::string phase;
    if (function == "REORG")
        phase = upper(answer());
    if (function != "REBUILD" && function != "REORG" && function != "INDEX" && function != "CHECK") {
        fail(msg::kRebuildNotAvailable, function, place);
        return kRunFailed;
    }
    if (function == "REORG" && phase != "DUMP" && phase != "LOAD") {
        fail(msg::kRebuildNotAvailable, "REORG " + phase, place);
        return kRunFailed;
    }
    const std::string name = databaseName(answer());
    std::string extra;
    if (function != "CHECK")
        extra = upper(answer());
    if ((function == "REBUILD" || function == "REORG") && extra != "NO") {
        // Selection criteria are not carried out by this engine: nothing is changed. Their line
        // is an answer too, never a command of its own.
        if (extra == "YES")
            answer();
        fail(msg::kRebuildNotAvailable, function + " " + extra, place);
        return kRunFailed;
    }
    const DatabaseMaster master = databaseMaster(name);
    if (!master.layout) {
        fail(master.message, master.insert, place);
        return kRunFailed;
    }
    const DatabaseFile file = locateDatabase(name);
    const std::string dump = file.path + ".dump";
    const bool writes = function != "CHECK";
    if (writes && file.readOnly) {
        fail(msg::kDatabaseReadOnly, file.path, place);
        return kRunFailed;
    }
    if (function == "REORG" && phase == "LOAD") {
        // The dumped records (or the database itself) go into a database of the changed master.
        std::error_code error;
        const bool dumped = std::filesystem::exists(dump, error);
        if (dumped) {
            std::filesystem::copy_file(dump, file.path + ".load", std::filesystem::copy_options::overwrite_existing,
                                       error);
            if (!error)
                std::filesystem::rename(file.path + ".load", file.path, error);
            if (error) {
                fail(msg::kDatabaseNotWritten, file.path, place);
                return kRunFailed;
            }
        }
        const zoldb::Status status = zoldb::Database::reorganize(file.path, *master.layout, master.heldByHold);
        if (!status) {
            fail(faultMessage(status.fault), file.path, place);
            return kRunFailed;
        }
        if (dumped)
            std::filesystem::remove(dump, error);
    } else if (function == "REORG") {
        zoldb::Status status;
        if (!zoldb::Database::open(file.path, true, nullptr, status)) {
            fail(faultMessage(status.fault), file.path, place);
            return kRunFailed;
        }
        std::error_code error;
        std::filesystem::copy_file(file.path, dump, std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            fail(msg::kDatabaseNotWritten, dump, place);
            return kRunFailed;
        }
        // The dump keeps the old layout until LOAD puts it into the changed master's.
        terminal_.putLine(" REORG DUMP COMPLETE: " + dump);
        return kRunSucceeded;
    } else if (function == "REBUILD") {
        const zoldb::Status status = zoldb::Database::reorganize(file.path, *master.layout, master.heldByHold);
        if (!status) {
            fail(faultMessage(status.fault), file.path, place);
            return kRunFailed;
        }
    }
    // Every function ends with the database opened against its master: the counts, and for
    // INDEX and CHECK their work.
    zoldb::Status status;
    auto db = zoldb::Database::open(file.path, function == "CHECK", &*master.layout, status);
    if (!db) {
        fail(faultMessage(status.fault), file.path, place);
        return kRunFailed;
    }
    if (function == "INDEX") {
        const zoldb::Status indexed = db->addIndexes(extra.empty() ? std::string_view("*") : std::string_view(extra));
        if (!indexed) {
            fail(indexed.fault == zoldb::Fault::notFound ? msg::kRebuildFieldNotIndexable : faultMessage(indexed.fault),
                 indexed.fault == zoldb::Fault::notFound ? extra : file.path, place);
            return kRunFailed;
        }
    }
    const zoldb::CheckReport report = db->check();
    for (const std::string& count : report.counts)
        terminal_.putLine(" SEGMENT " + count + " INSTANCES");
    if (!report.integrityOk || !report.orphans.empty()) {
        std::string faults = report.integrityOk ? std::string() : report.integrity;
        for (const std::string& orphan : report.orphans)
            faults += (faults.empty() ? "" : ", ") + std::string("ORPHANS ") + orphan;
        fail(msg::kDatabaseCheckFaults, faults, place);
        return kRunFailed;
    }
    terminal_.putLine(" " + function + " COMPLETE: " + file.path);
    return kRunSucceeded;
}

}  // namespace zolva::engine
