// The GRAPH request as the GRAPH tool understands it: the model its page holds, the lines it
// writes from the model, and the reader that fills the model from such lines.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zolva::tools {

inline constexpr int kMaxGraphY = 40;
inline constexpr int kGraphTitleLength = 39;
inline constexpr int kGraphHeadingLength = 157;

// The summary prefixes, in the order they are tried and offered.
const QStringList& GraphPrefixes();

// What the reader and the page know of a field of the data description.
struct GraphField {
    QString name;
    QString title;
    bool alphanumeric = false;
};
using GraphFieldLookup = std::function<std::optional<GraphField>(const QString& name)>;

struct GraphYEntry {
    QString text;  // the field name, or a prefix, a point and the field name
    GraphField field;
    QString title;  // at most 39 characters
};

enum class GraphVerb { Summary, Detail };
enum class GraphOrientation { Horizontal, Vertical };  // BY, ACROSS
enum class GraphOutput { Screen, Printer, WinForm, File };

struct GraphModel {
    QString master;  // the data description, 1 to 8 characters
    QString heading;
    QString footing;
    GraphVerb verb = GraphVerb::Summary;
    std::vector<GraphYEntry> y;
    QString xField;
    QString xTitle;
    GraphOrientation orientation = GraphOrientation::Vertical;
    QString look;  // a look file's name
    bool pie = false;
    GraphOutput output = GraphOutput::Screen;
    QString formName;
    QString controlName;
    QString fileName;
    QStringList conditions;  // without WHERE and the closing semicolon
    QString limit;           // digits, or empty
};

// The request's lines, GRAPH FILE to END.
QStringList WriteGraphRequest(const GraphModel& model);

// The reader's outcome: the model, or where it stopped and the messages to show.
struct GraphReadResult {
    std::optional<GraphModel> model;
    bool masterParsed = false;  // false: the data description failed (its own message is told)
    QString fieldMessage;       // "Fieldname not recognized: …", or empty
    QString failedLine;         // the request line where reading stopped
};
// parse is asked for the data description first (false fails the read); lookup finds the
// fields; looks are the look files offered (a GRAPHLOOK selects the first that begins with
// its name); limit is where the retrieval limit starts.
GraphReadResult ReadGraphRequest(const QStringList& lines, const std::function<bool(const QString&)>& parse,
                                 const GraphFieldLookup& lookup, const QStringList& looks = {},
                                 const QString& limit = {});

// The prefix with which a Y entry begins (an entry with a point that begins with it; the first
// in list order wins), or empty.
QString PrefixOfEntry(const QString& text);

}  // namespace zolva::tools
