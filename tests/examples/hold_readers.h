// The outside readers of HOLD files, as the tests run them: programs started by their argument
// vector (no shell), their CSV output taken apart into figures, and a dBASE II checker of our
// own (no outside reader knows dBASE II).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/examples/engine_run.h"

namespace zolva::examples {

// Runs a program by its argument vector in a directory; its output goes to reader.log there.
// The exit status, or -1 when it could not start or did not exit.
inline int runReader(const std::vector<std::string>& args, const fs::path& directory)
{
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (directory / "reader.log").c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream in(path ? path : "");
    for (std::string dir; std::getline(in, dir, ':');)
        if (::access((fs::path(dir) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

inline bool havePythonModule(const std::string& module)
{
    return ::access(("/usr/lib/python3/dist-packages/" + module).c_str(), F_OK) == 0;
}

// The cells of a CSV line (quotes removed, "" inside quotes kept as one quote).
inline std::vector<std::string> cellsOf(const std::string& line, char separator = ',')
{
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            cells.emplace_back();
        } else if (c != '\r') {
            cells.back() += c;
        }
    }
    return cells;
}

// The figures of a row of words or cells: the texts trimmed, the numbers as numbers with two
// decimals.
inline std::vector<std::string> figures(const std::vector<std::string>& items)
{
    std::vector<std::string> out;
    for (const std::string& item : items) {
        const size_t a = item.find_first_not_of(' ');
        const std::string t = a == std::string::npos ? "" : item.substr(a, item.find_last_not_of(' ') - a + 1);
        char* end = nullptr;
        const double v = std::strtod(t.c_str(), &end);
        if (!t.empty() && end && *end == '\0') {
            char text[64];
            std::snprintf(text, sizeof text, "%.2f", v);
            out.emplace_back(text);
        } else {
            out.push_back(t);
        }
    }
    return out;
}

inline std::vector<std::vector<std::string>> csvFigures(const fs::path& file, char separator = ',')
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : linesOf(slurp(file)))
        if (!line.empty())
            rows.push_back(figures(cellsOf(line, separator)));
    return rows;
}

// dBASE II read by the published layout: 521-byte header, 16-byte descriptors ended by 0x0D,
// then fixed records of a deletion flag and the fields. fault names the first thing wrong.
struct DbaseTwo {
    struct Field {
        std::string name;
        char type = 0;
        int length = 0, decimals = 0;
    };
    int records = 0, recordLength = 0;
    std::vector<Field> fields;
    std::vector<std::vector<std::string>> rows;
    std::string fault;
};

inline DbaseTwo readDbaseTwo(const std::string& bytes)
{
    DbaseTwo table;
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    if (bytes.size() < 521 || byte(0) != 2) {
        table.fault = "no dBASE II header";
        return table;
    }
    table.records = byte(1) | byte(2) << 8;
    table.recordLength = byte(6) | byte(7) << 8;
    size_t at = 8;
    int sum = 1;
    for (; at + 16 <= 521 && byte(at) != 0x0D; at += 16) {
        DbaseTwo::Field f;
        f.name = std::string(bytes.data() + at, strnlen(bytes.data() + at, 11));
        if (byte(at + 10) != 0)
            table.fault = "name byte 10 not zero";
        f.type = bytes[at + 11];
        f.length = byte(at + 12);
        f.decimals = byte(at + 15);
        sum += f.length;
        table.fields.push_back(f);
    }
    if (at >= 521 || byte(at) != 0x0D)
        table.fault = "no end byte after the descriptors";
    if (sum != table.recordLength)
        table.fault = "record length is not the sum of the fields";
    if (bytes.size() != 521 + static_cast<size_t>(table.records * table.recordLength))
        table.fault = "file size does not match the records";
    for (int r = 0; r < table.records && table.fault.empty(); ++r) {
        size_t p = 521 + static_cast<size_t>(r * table.recordLength) + 1;
        std::vector<std::string> row;
        for (const auto& f : table.fields) {
            row.push_back(bytes.substr(p, static_cast<size_t>(f.length)));
            p += static_cast<size_t>(f.length);
        }
        table.rows.push_back(row);
    }
    return table;
}

}  // namespace zolva::examples
