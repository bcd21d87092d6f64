// The engine program's graph pass. A GRAPH request runs as a TABLE request over its one BY or
// ACROSS field, whose rows the report library holds as comma-delimited text in the private
// directory; those rows are the graph's points. They go to the workbench as a graph file (a
// text of ours, read by the chart window) named by an "OUTPUT WRITE GRAPH FILE path" line, or
// to the terminal when the program runs alone.
#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/hold_services.h"
#include "platform/win/directories.h"
#include "platform/win/names.h"

namespace zolva::engine {

namespace {

// A word of the request: its text without quotes, as written, which quote enclosed it, and
// the line (of the request) it begins on.
struct Token {
    std::string text;
    std::string raw;
    char quote = 0;
    std::size_t line = 0;
};

// The words of the request's lines. A quoted word runs to the next quote of its kind; when
// its line ends first it goes on with the next line, the two joined with nothing between.
// False, with the line it began on, when a quote is never closed.
bool splitTokens(std::span<const std::string> lines, std::vector<Token>& tokens, std::size_t& badLine)
{
    std::size_t row = 0;
    std::size_t at = 0;
    while (row < lines.size()) {
        const std::string& line = lines[row];
        if (at >= line.size()) {
            ++row;
            at = 0;
            continue;
        }
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        Token token;
        token.line = row;
        if (line[at] == '\'' || line[at] == '"') {
            token.quote = line[at];
            std::size_t from = at + 1;
            for (std::size_t r = row;;) {
                const std::size_t close = lines[r].find(token.quote, from);
                if (close != std::string::npos) {
                    token.text += lines[r].substr(from, close - from);
                    row = r;
                    at = close + 1;
                    break;
                }
                token.text += lines[r].substr(from);
                if (++r >= lines.size()) {
                    badLine = token.line;
                    return false;
                }
                from = 0;
            }
            token.raw = std::string(1, token.quote) + token.text + std::string(1, token.quote);
        } else {
            const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
            token.text = line.substr(at, end - at);
            token.raw = token.text;
            at = end;
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

struct GraphSeries {
    std::string title;
    std::vector<std::string> values;
};

// What the request asks for beyond its rows.
struct GraphRequest {
    std::string fileName;
    std::vector<std::string> heading;
    std::vector<std::string> footing;
    std::vector<std::string> sortFields;  // every BY and ACROSS field, in order
    bool across = true;                   // the first sort field's word: ACROSS, else BY
    std::string xTitle;
    std::vector<GraphSeries> series;
    bool pie = false;
    std::string look;
    std::string output = "SCREEN";
    std::string target;
    std::vector<std::string> table;  // the TABLE request's lines, one for each of the request's
};

bool isVerb(const std::string& word)
{
    return word == "SUM" || word == "PRINT" || word == "COUNT" || word == "WRITE" || word == "ADD" || word == "LIST";
}

// A title: a comma breaks a column title into lines, a blank stands for it on one line.
std::string titleText(std::string text)
{
    std::replace(text.begin(), text.end(), ',', ' ');
    return text;
}

std::string oneLineText(std::string text)
{
    std::replace(text.begin(), text.end(), '\t', ' ');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Reads the request's words into what it asks for and the TABLE lines. An empty text when it
// was read, else the phrase that was not understood.
std::string readGraphRequest(const std::vector<Token>& tokens, std::size_t lineCount, GraphRequest& graph)
{
    enum class Mode { none, y, x, pass };
    Mode mode = Mode::none;
    graph.table.assign(lineCount, {});
    const auto emit = [&](const Token& token) {
        std::string& line = graph.table[token.line];
        if (!line.empty())
            line += ' ';
        line += token.raw;
    };
    const auto upper = [&](std::size_t t) {
        return t < tokens.size() && tokens[t].quote == 0 ? win::upperCopy(tokens[t].text) : std::string();
    };
    std::size_t t = 3;
    while (t < tokens.size()) {
        const Token& token = tokens[t];
        const std::string word = upper(t);
        if (word == "HEADING" || word == "FOOTING") {
            std::vector<std::string>& text = word == "HEADING" ? graph.heading : graph.footing;
            for (++t; t < tokens.size() && tokens[t].quote == '"'; ++t)
                text.push_back(oneLineText(tokens[t].text));
            mode = Mode::none;
        } else if (isVerb(word)) {
            emit(token);
            mode = Mode::y;
            ++t;
        } else if (word == "BY" || word == "ACROSS") {
            if (t + 1 >= tokens.size())
                return word;
            if (graph.sortFields.empty()) {
                graph.across = word == "ACROSS";
                graph.xTitle = tokens[t + 1].text;
            }
            graph.sortFields.push_back(tokens[t + 1].text);
            // The rows of the points are the sort field's values, whichever way the bars go.
            emit(Token{"BY", "BY", 0, token.line});
            emit(tokens[t + 1]);
            mode = Mode::x;
            t += 2;
        } else if (word == "AS" && (mode == Mode::y || mode == Mode::x)) {
            if (t + 1 >= tokens.size())
                return word;
            if (mode == Mode::y && !graph.series.empty())
                graph.series.back().title = titleText(oneLineText(tokens[t + 1].text));
            else if (mode == Mode::x && graph.sortFields.size() == 1)
                graph.xTitle = titleText(oneLineText(tokens[t + 1].text));
            emit(token);
            emit(tokens[t + 1]);
            t += 2;
        } else if (word == "ON") {
            const std::string where = upper(t + 1);
            const std::string what = upper(t + 2);
            if (where != "GRAPH" && where != "TABLE")
                return "ON " + (t + 1 < tokens.size() ? tokens[t + 1].text : std::string());
            const std::string phrase = "ON " + where + " " + what;
            if (what == "HOLD" || what == "SAVE") {
                graph.output = "FILE";
                graph.target = "HOLD";
                t += 3;
                if (upper(t) == "AS") {
                    if (t + 1 >= tokens.size())
                        return phrase + " AS";
                    graph.target = tokens[t + 1].text;
                    t += 2;
                }
                if (graph.target.empty() || graph.target.size() > 8 ||
                    graph.target.find_first_of("/\\. ") != std::string::npos)
                    return phrase + " AS " + graph.target;
            } else if (what == "SET") {
                const std::string setting = upper(t + 3);
                if (t + 4 >= tokens.size())
                    return phrase + " " + setting;
                const Token& value = tokens[t + 4];
                const std::string upperValue = win::upperCopy(value.text);
                if (setting == "PIE") {
                    graph.pie = upperValue == "ON";
                } else if (setting == "PRINT") {
                    if (upperValue == "OFFLINE")
                        graph.output = "PRINTER";
                } else if (setting.substr(0, 8) == "GRAPHOUT") {
                    const std::size_t point = value.text.find('.');
                    if (point == std::string::npos || point == 0 || point + 1 == value.text.size())
                        return phrase + " " + setting + " " + value.text;
                    graph.output = "FORM";
                    graph.target = value.text;
                } else if (setting == "GRAPHLOOK") {
                    graph.look = value.text.substr(0, value.text.find('.'));
                } else if (where == "TABLE") {
                    // A setting of the report itself goes on with the TABLE request.
                    for (std::size_t n = t; n <= t + 4; ++n)
                        emit(tokens[n]);
                } else {
                    return phrase + " " + setting;
                }
                t += 5;
            } else {
                return phrase;
            }
            mode = Mode::none;
        } else if (word == "END" || word == "RUN") {
            break;
        } else if (word == "WHERE" || word == "IF") {
            emit(token);
            mode = Mode::pass;
            ++t;
        } else {
            if (mode == Mode::y && word != "AND")
                graph.series.push_back({oneLineText(token.text), {}});
            emit(token);
            ++t;
        }
    }
    return {};
}

// The fields of a comma-delimited row: quoted texts (a doubled quote stands for one) and bare
// values.
std::vector<std::string> commaFields(const std::string& row)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t n = 0; n < row.size(); ++n) {
        const char c = row[n];
        if (quoted) {
            if (c == '"' && n + 1 < row.size() && row[n + 1] == '"') {
                field += '"';
                ++n;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(oneLineText(field));
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    fields.push_back(oneLineText(field));
    return fields;
}

std::string trimmedNumber(std::string value)
{
    const std::size_t start = value.find_first_not_of(' ');
    return start == std::string::npos ? std::string("0") : value.substr(start);
}

// The graph file's text (tools/graph_chart.h reads it).
std::string graphFileText(const GraphRequest& graph, const std::vector<std::string>& x)
{
    std::string text = "ZOLVA GRAPH 1\n";
    for (const std::string& line : graph.heading)
        text += "HEADING\t" + line + "\n";
    for (const std::string& line : graph.footing)
        text += "FOOTING\t" + line + "\n";
    text += std::string("PIE\t") + (graph.pie ? "ON" : "OFF") + "\n";
    text += std::string("ORIENT\t") + (graph.across ? "ACROSS" : "BY") + "\n";
    if (!graph.look.empty())
        text += "LOOK\t" + graph.look + "\n";
    text += "OUTPUT\t" + graph.output + (graph.target.empty() ? std::string() : "\t" + graph.target) + "\n";
    text += "X\t" + graph.xTitle;
    for (const std::string& value : x)
        text += "\t" + value;
    text += "\n";
    for (const GraphSeries& series : graph.series) {
        text += "SERIES\t" + series.title;
        for (const std::string& value : series.values)
            text += "\t" + value;
        text += "\n";
    }
    return text;
}

// The points as a table for the terminal: the X values in the first column, a column for
// each series.
std::vector<std::string> pointLines(const GraphRequest& graph, const std::vector<std::string>& x)
{
    std::vector<std::vector<std::string>> cells;
    cells.push_back({graph.xTitle});
    for (const GraphSeries& series : graph.series)
        cells.back().push_back(series.title);
    for (std::size_t row = 0; row < x.size(); ++row) {
        cells.push_back({x[row]});
        for (const GraphSeries& series : graph.series)
            cells.back().push_back(series.values[row]);
    }
    std::vector<std::size_t> widths(cells.front().size(), 0);
    for (const auto& row : cells)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    std::vector<std::string> lines;
    for (const auto& row : cells) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            std::string cell = row[c];
            // Words of a title would split the columns: they are joined.
            std::replace(cell.begin(), cell.end(), ' ', '_');
            line += " " + cell + std::string(widths[c] - cell.size() + 1, ' ');
        }
        lines.push_back(oneLineText(line));
    }
    return lines;
}

}  // namespace

int ProcedureRunner::collectGraph(std::span<const std::string> lines, std::size_t& index, const Place& place)
{
    std::vector<Token> first;
    std::size_t badLine = 0;
    splitTokens(lines.subspan(index, 1), first, badLine);
    const bool wellFormed =
        first.size() >= 3 && first[1].quote == 0 && win::equalsNoCase(first[1].text, "FILE") && first[2].quote == 0;
    if (!wellFormed)
        fail(msg::kGraphWithoutFileName, {}, place);
    std::vector<std::string> block;
    int status = kRunSucceeded;
    if (!collectBlock(lines, index, place, true, msg::kGraphWithoutEnd, msg::kGraphWithoutEndBeforeRun, block,
                      status) ||
        !wellFormed)
        return kRunFailed;
    // A HOLD command after a graph has no report to hold.
    lastReport_.reset();

    std::vector<Token> tokens;
    if (!splitTokens(block, tokens, badLine)) {
        fail(msg::kGraphPhraseNotKnown, oneLineText(block[badLine]), place);
        return kRunFailed;
    }
    GraphRequest graph;
    graph.fileName = first[2].text;
    if (const std::string phrase = readGraphRequest(tokens, block.size(), graph); !phrase.empty()) {
        fail(msg::kGraphPhraseNotKnown, phrase, place);
        return kRunFailed;
    }
    if (graph.sortFields.size() > 1) {
        fail(msg::kGraphOneSortLevel, graph.sortFields[1], place);
        return kRunFailed;
    }
    if (graph.sortFields.empty() || graph.series.empty()) {
        fail(msg::kTooFewPlotItems, {}, place);
        return kRunFailed;
    }
    if (graph.output == "FILE") {
        std::error_code error;
        const std::filesystem::path here = std::filesystem::current_path(error);
        graph.target = (error ? std::string(".") : here.string()) + "/" + graph.target + ".PIC";
    }

    const win::PathResult directory = win::privateDirectory();
    if (!directory) {
        fail(msg::kGraphPointsNotWritten, directory.error, place);
        return kRunFailed;
    }
    char holdName[16];
    std::snprintf(holdName, sizeof holdName, "ZG%06ld", static_cast<long>(::getpid() % 1000000));
    TableRequest request;
    request.fileName = graph.fileName;
    request.lines = graph.table;
    request.lines[0] = "TABLE FILE " + graph.fileName;
    request.lines.push_back(std::string("ON TABLE HOLD AS ") + holdName + " FORMAT COMMA");
    request.lines.push_back("END");
    request.filePhraseEnd = request.lines[0].size();
    request.procedure = std::string(place.procedure);
    request.firstLine = place.line;
    request.rowsOnly = true;
    const std::string held = directory.path + "/" + holdName + ".PRN";
    setHeldFilesDirectory(directory.path);
    const int ran = requests_.runTable(request);
    setHeldFilesDirectory(".");
    takePlantedCommand();
    std::ifstream in(held, std::ios::binary);
    std::vector<std::string> rows;
    for (std::string row; std::getline(in, row);)
        if (!row.empty() && row != "\r")
            rows.push_back(row);
    in.close();
    std::error_code removeError;
    std::filesystem::remove(held, removeError);
    std::filesystem::remove(directory.path + "/" + holdName + ".MAS", removeError);
    if (ran != kRunSucceeded)
        return kRunFailed;

    std::vector<std::string> x;
    for (const std::string& row : rows) {
        const std::vector<std::string> fields = commaFields(row);
        x.push_back(fields.front());
        for (std::size_t s = 0; s < graph.series.size(); ++s)
            graph.series[s].values.push_back(trimmedNumber(s + 1 < fields.size() ? fields[s + 1] : std::string()));
    }

    if (dynamic_cast<DiscardingShellChannel*>(&shell_) != nullptr) {
        for (const std::string& line : graph.heading)
            terminal_.putLine(" " + line);
        for (const std::string& line : pointLines(graph, x))
            terminal_.putLine(line);
        return kRunSucceeded;
    }
    win::PrivateFile points = win::createUniquePrivateFile("graph-");
    const std::string text = graphFileText(graph, x);
    if (!points || !points.write(text) || !points.close()) {
        const std::string why = points.error();
        if (!points.path().empty())
            std::filesystem::remove(points.path(), removeError);
        fail(msg::kGraphPointsNotWritten, why, place);
        return kRunFailed;
    }
    shell_.sendShellCommand("OUTPUT WRITE GRAPH FILE " + points.path());
    return kRunSucceeded;
}

}  // namespace zolva::engine
