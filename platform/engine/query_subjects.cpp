// The query command "? subject": a few lines on what the engine holds of the subject (its
// settings, HOLD files, DEFINE and JOIN fields, USE and FILEDEF tables, LET words, paths, and
// a file's description); one line for a subject the engine keeps nothing of.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/common_setpl1.h"
#include "platform/engine/data_files.h"
#include "platform/engine/database_files.h"
#include "platform/engine/define_files.h"
#include "platform/engine/engine_commands.h"
#include "platform/engine/hold_services.h"
#include "platform/engine/join_list.h"
#include "platform/engine/let_words.h"
#include "platform/engine/master_lookup.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure.h"
#include "platform/engine/server_tables.h"
#include "platform/engine/settings.h"
#include "platform/win/environment.h"
#include "platform/win/names.h"

namespace zolva::engine {

namespace {

namespace fs = std::filesystem;

// Splits at blanks. A run of blanks, or blanks at either end, makes no empty word: "  SET   GRAPH
// " gives SET and GRAPH, and a blank text gives an empty list, which runQuery reads as a query
// without a subject.
std::vector<std::string> wordsOf(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (win::isBlank(c)) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no blank behind it to close it, so it is taken here.
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The records of a text data file: its lines, read a block at a time.
long long countLines(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk, so that the LFs counted below are those of
    // the file.
    std::ifstream in(path, std::ios::binary);
    // -1 tells a file that cannot be opened from an empty one, which counts 0.
    if (!in)
        return -1;
    std::array<char, 1 << 16> block;
    long long lines = 0;
    // Starting as a line end makes an empty file count 0 records: the loop does not run and
    // nothing is added at the end.
    char last = '\n';
    // The last block is usually short: read() then fails but gcount() still tells how many bytes
    // came. A file of 70000 bytes gives 65536, then a failed read with 4464, then 0, which ends
    // the loop.
    while (in.read(block.data(), block.size()) || in.gcount() > 0) {
        const auto n = static_cast<size_t>(in.gcount());
        lines += std::count(block.data(), block.data() + n, '\n');
        last = block[n - 1];
    }
    // A last line without a line end is a record too: "a", LF, "b" holds one LF and ends in "b",
    // so it counts 2.
    return lines + (last != '\n' ? 1 : 0);
}

// Fills a text up to its column and never cuts it: a text as long as the width or longer comes
// back whole and moves the rest of its line to the right.
std::string padded(std::string text, size_t width)
{
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

}  // namespace

// Tries the subjects one after another; each branch prints its lines and returns. A subject with
// nothing to list still succeeds with a line that says so; kRunFailed is for a subject that is not
// known and for FDT or FILE when the file's description cannot be given. Words after the second
// are not looked at.
int ProcedureRunner::runQuery(std::string_view subject, const Place& place)
{
    const std::vector<std::string> words = wordsOf(subject);
    // An empty topic equals none of the subjects below and so ends in the last failure, which
    // reports it as (NONE).
    const std::string topic = words.empty() ? std::string() : win::upperCopy(words[0]);
    const std::string second = words.size() > 1 ? win::upperCopy(words[1]) : std::string();
    const auto put = [&](const std::string& line) { terminal_.putLine(line); };
    // Prints the settings whose name the given test takes, in the order of settingNames(). A
    // setting without a value is shown with nothing behind the "=".
    const auto putSettings = [&](auto&& wanted) {
        for (const std::string& name : settingNames())
            if (wanted(name))
                put(" " + padded(name, 14) + "= " + settingValue(name).value_or(""));
    };

    // Must stand before the plain SET branch, which takes SET with any second word and would list
    // all the settings.
    if (topic == "SET" && second == "GRAPH") {
        constexpr std::array<std::string_view, 3> kGraph = {"GRAPHLOOK", "HISTOGRAM", "PIE"};
        put(" GRAPH SETTINGS:");
        putSettings([&](const std::string& n) { return std::find(kGraph.begin(), kGraph.end(), n) != kGraph.end(); });
        return kRunSucceeded;
    }
    if (topic == "SET") {
        put(" SETTINGS:");
        putSettings([](const std::string&) { return true; });
        return kRunSucceeded;
    }
    if (topic == "PFKEY") {
        put(" FUNCTION KEYS:");
        // The length is part of the test: a name such as PF01 passes, while PF1 or a longer name
        // that begins with PF does not.
        putSettings([](const std::string& n) { return n.size() == 4 && n.starts_with("PF"); });
        return kRunSucceeded;
    }
    if (topic == "COLOR" || topic == "COLOUR") {
        put(" COLOURS:");
        putSettings([](const std::string& n) {
            return n.find("BACK") != std::string::npos || n.find("FORE") != std::string::npos ||
                   n.find("COLOR") != std::string::npos;
        });
        return kRunSucceeded;
    }
    if (topic == "STYLE") {
        put(" STYLESHEET = " + settingValue("STYLESHEET").value_or(""));
        return kRunSucceeded;
    }
    if (topic == "DEVICE") {
        put(" PRINT = " + settingValue("PRINT").value_or("") + "  ONLINE-FMT = " +
            settingValue("ONLINE-FMT").value_or("") + "  OFFLINE-FMT = " + settingValue("OFFLINE-FMT").value_or(""));
        return kRunSucceeded;
    }
    if (topic == "HOLD") {
        std::vector<std::string> held;
        std::error_code error;
        // The error_code forms keep a missing or unreadable folder from throwing: the loop then
        // does not start, and the answer is that there are no HOLD files. An error on the way ends
        // the list with the names found so far.
        for (fs::directory_iterator it(heldFilesDirectory(), error), end; !error && it != end; it.increment(error)) {
            const fs::path& path = it->path();
            // The folder may hold masters from elsewhere, so the extension alone is not enough:
            // writtenByHold must also say that HOLD made this one.
            if (win::equalsNoCase(path.extension().string(), ".mas") && writtenByHold(path.string()))
                held.push_back(win::upperCopy(path.stem().string()));
        }
        // A directory is read in no fixed order; sorting makes the list the same each time.
        std::sort(held.begin(), held.end());
        if (held.empty())
            put(" NO HOLD FILES");
        else
            put(" HOLD FILES IN " + heldFilesDirectory() + ":");
        for (const std::string& name : held)
            put("  " + name);
        return kRunSucceeded;
    }
    if (topic == "DEFINE") {
        const std::vector<std::string> files = filesWithDefineFields();
        if (files.empty())
            put(" NO DEFINE FILE FIELDS");
        for (const std::string& file : files) {
            put(" FILE " + file + ":");
            for (const DefineFileField& field : defineFileFields(file))
                put("  " + padded(field.name, 13) + padded(field.format, 9) + "= " + field.expression);
        }
        return kRunSucceeded;
    }
    if (topic == "USE") {
        if (useFiles().empty())
            put(" NO USE LIST");
        for (const UseFile& file : useFiles()) {
            // NEW is tested first, so an entry that is both new and read-only shows as NEW. An
            // entry on a server gets its ON part and is not opened for a summary, since its file
            // is not described from here.
            put("  " + file.path + " AS " + file.key +
                (file.newFile    ? " NEW"
                 : file.readOnly ? " READ"
                                 : "") +
                (file.server.empty() ? "" : " ON " + file.server));
            // An entry of a ZOLVA database's master says what its file holds.
            if (file.server.empty() && databaseMaster(file.key).layout)
                put("    " + describeDatabase(file.key, file.path, false).summary);
        }
        return kRunSucceeded;
    }
    if (topic == "FILEDEF") {
        const std::vector<FileDefinition> table = fileDefinitions();
        if (table.empty())
            put(" NO FILEDEFS");
        for (const FileDefinition& d : table) {
            std::string line = "  " + padded(d.ddname, 9);
            switch (d.device) {
                case FileDevice::disk:
                    line += "DISK " + d.path;
                    if (d.fixed)
                        line += " RECFM F";
                    // A record length of 0 or less counts as not given and is left out of the
                    // line.
                    if (d.recordLength > 0)
                        line += " LRECL " + std::to_string(d.recordLength);
                    if (d.append)
                        line += " APPEND";
                    break;
                case FileDevice::terminal:
                    line += d.lower ? "TERMINAL LOWER" : "TERMINAL";
                    break;
                case FileDevice::printer:
                    line += "PRINTER";
                    break;
            }
            put(line);
        }
        return kRunSucceeded;
    }
    if (topic == "JOIN") {
        if (joins().empty())
            put(" NO JOINS");
        for (const JoinStatement& join : joins())
            put("  " + joinText(join));
        return kRunSucceeded;
    }
    if (topic == "LET") {
        if (letWords().empty())
            put(" NO LET WORDS");
        for (const LetWord& word : letWords())
            put("  " + word.word + " = " + word.phrase);
        return kRunSucceeded;
    }
    if (topic == "PATH" || topic == "CONFIG") {
        const auto zolpath = win::environmentVariable(win::env::ZOLPATH);
        // With an error_code a working folder that was removed meanwhile shows as blank instead of
        // throwing.
        std::error_code error;
        put(" WORKING FOLDER: " + fs::current_path(error).string());
        put(" ZOLPATH: " + zolpath.value_or(""));
        if (topic == "CONFIG") {
            put(" HOLD FILES: " + heldFilesDirectory());
            return kRunSucceeded;
        }
        put(" MASTER FILES ARE LOOKED FOR IN:");
        for (const std::string& folder : masterSearchPath())
            put("  " + folder);
        return kRunSucceeded;
    }
    // "&&" reaches here as "&": the variables' substitution reads "&&" as one "&".
    if (topic == "&&" || topic == "&") {
        // The variables shown are those of the innermost frame, the one at the back. The list must
        // not be empty here.
        const Frame& frame = frames_.back();
        put(" &RETCODE = " + std::to_string(retcode_));
        for (const Parameter& variable : frame.variables)
            put(" &" + variable.name + " = " + variable.value);
        return kRunSucceeded;
    }
    if (topic == "STAT") {
        put(" RETCODE OF THE LAST COMMAND = " + std::to_string(retcode_));
        return kRunSucceeded;
    }
    if (topic == "FDT" || topic == "FILE") {
        if (second.empty()) {
            fail(msg::kQuerySubjectNotKnown, topic + " WITHOUT A FILE NAME", place);
            return kRunFailed;
        }
        // The outline reports its own failure: a message number other than 0, with the text to put
        // into it. When that text is empty, the name typed by the user stands in.
        const MasterOutline outline = outlineMaster(second);
        if (outline.message != 0) {
            fail(outline.message, outline.insert.empty() ? second : outline.insert, place);
            return kRunFailed;
        }
        // A server table is laid out as a database is; its master names its interface.
        const DatabaseMaster server =
            outline.suffix == "ZOL" ? databaseMaster(outline.fileName, true) : DatabaseMaster{};
        put(" FILE " + outline.fileName + "  SUFFIX=" + (server.server ? server.suffix : outline.suffix));
        if (topic == "FDT") {
            for (const MasterOutline::Segment& segment : outline.segments)
                put("  SEGMENT " + padded(segment.name, 13) + "FIELDS " + std::to_string(segment.first) + "-" +
                    std::to_string(segment.last));
            for (const MasterOutline::Field& field : outline.fields)
                put("  " + padded(field.name, 13) + padded(field.alias, 13) + padded(field.format, 9) +
                    (field.virtualField ? "DEFINE" : ""));
        } else {
            put("  FIELDS: " + std::to_string(outline.fields.size()) +
                "  SEGMENTS: " + std::to_string(outline.segments.size()));
        }
        if (outline.suffix == "ZOL" && !server.server) {
            // Field details are asked for with FDT only. The lines are printed before the message
            // is looked at, so that what could be read of the database is shown even when the
            // query then fails.
            const DatabaseDescription database = describeDatabase(outline.fileName, std::nullopt, topic == "FDT");
            for (const std::string& line : database.lines)
                put(line);
            if (database.message != 0) {
                fail(database.message, database.insert, place);
                return kRunFailed;
            }
            return kRunSucceeded;
        }
        if (server.server) {
            // A server master's table, as its access file names it.
            std::string error;
            const auto access = readServerAccess(server.masterPath, error);
            if (!access) {
                fail(msg::kServerAccessFileMissing, error, place);
                return kRunFailed;
            }
            // The schema and its point are written only when the access file gives a schema.
            put("  SERVER TABLE: " + (access->schema.empty() ? std::string() : access->schema + ".") + access->table +
                " ON " + access->source);
            return kRunSucceeded;
        }
        // A missing data file does not fail the query: the description above was still given.
        const auto path = dataFilePath(outline.fileName);
        if (!path) {
            put("  DATA FILE: NOT FOUND");
            return kRunSucceeded;
        }
        put("  DATA FILE: " + *path);
        put("  RECORDS: " + std::to_string(countLines(*path)));
        return kRunSucceeded;
    }
    // Subjects with a fixed answer: nothing is looked up for them.
    if (topic == "SU" || topic == "LINK" || topic == "COMBINE" || topic == "RELEASE") {
        const std::string what = topic == "SU"        ? " NO SHARED DATABASE SERVER IS IN USE"
                                 : topic == "LINK"    ? " NO HOST LINK IS HELD BY THE ENGINE"
                                 : topic == "COMBINE" ? " NO COMBINED FILES"
                                                      : " ZOLVA REPORT ENGINE FOR LINUX";
        put(what);
        return kRunSucceeded;
    }
    fail(msg::kQuerySubjectNotKnown, topic.empty() ? std::string("(NONE)") : topic, place);
    return kRunFailed;
}

}  // namespace zolva::engine
