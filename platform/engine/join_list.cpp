// The joins in force: reading a JOIN statement, checking it against the masters, and the list
// the set-up and the query read.
#include "platform/engine/join_list.h"

#include <algorithm>

#include "platform/engine/common_setpl1.h"
#include "platform/win/names.h"

namespace zolva::engine {

namespace {

// Turns the text of a JOIN statement into a JoinStatement, checks it against the masters of both
// files and holds the accepted ones in a process-wide list. The calls build on each other:
// parseJoin looks only at the words, checkJoin looks at the two master outlines, and addJoin
// enters what it is given without checks, so it comes last. Parsed names reach the list in upper
// case because the parser folds its words. A second table holds the keys of joined segments, set
// as a whole by setJoinKeys and searched by joinKeyOf; clearing joins does not touch it.
std::vector<JoinStatement>& joinTable()
{
    static std::vector<JoinStatement> table;
    return table;
}

std::vector<JoinKey>& keyTable()
{
    static std::vector<JoinKey> table;
    return table;
}

// Folding to upper case here lets parseJoin test keywords with plain comparisons. A run of
// separators gives no empty word: "a, b" becomes A and B.
std::vector<std::string> wordsOf(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty())
                words.push_back(win::upperCopy(word));
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word usually has no separator after it to store it.
    if (!word.empty())
        words.push_back(win::upperCopy(word));
    return words;
}

constexpr size_t kNameLength = 12;
constexpr size_t kFileNameLength = 8;

// The result points into the outline, so the outline must outlive it. Case counts in the
// comparison.
const MasterOutline::Field* findField(const MasterOutline& outline, const std::string& name)
{
    for (const MasterOutline::Field& field : outline.fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " AND ") + name;
    return text;
}

}  // namespace

// Walks the words once, each step consuming what it expects or leaving through refuse; the leading
// JOIN may be absent. "a and b in f to all c and d in g as x" gives host fields A and B in F, all
// set, cross fields C and D in G, and the name X.
JoinParse parseJoin(std::string_view text)
{
    JoinParse out;
    const std::vector<std::string> words = wordsOf(text);
    size_t at = words.empty() || words[0] != "JOIN" ? 0 : 1;
    // Past the end this gives an empty string, which equals no keyword, so the tests below need no
    // bounds check.
    const auto word = [&]() -> std::string { return at < words.size() ? words[at] : std::string(); };
    const auto refuse = [&](std::string why) {
        out.error = std::move(why);
        out.statement.reset();
        return out;
    };
    if (word() == "CLEAR") {
        out.clear = true;
        for (++at; at < words.size(); ++at)
            out.clearNames.push_back(words[at]);
        // A refusal here leaves clear set, so a caller has to test error before clear.
        if (out.clearNames.empty())
            return refuse("CLEAR WITHOUT A JOIN NAME");
        return out;
    }
    JoinStatement s;
    // Names joined by AND, up to the next IN (or WITH).
    const auto fieldList = [&](std::vector<std::string>& fields) -> bool {
        // A keyword where a name is due means the name is missing. The index stays on it so the
        // refusal can quote it: for "A AND IN F", A is stored and the call fails at IN.
        for (;;) {
            const std::string name = word();
            if (name.empty() || name == "IN" || name == "AND" || name == "WITH" || name == "TO")
                return false;
            fields.push_back(name);
            ++at;
            if (word() != "AND")
                return true;
            ++at;
        }
    };
    if (!fieldList(s.hostFields))
        return refuse("HOST FIELD EXPECTED AT " + (word().empty() ? std::string("THE END") : word()));
    if (word() == "WITH") {
        ++at;
        s.withField = word();
        if (s.withField.empty() || s.withField == "IN")
            return refuse("FIELD EXPECTED AFTER WITH");
        ++at;
    }
    if (word() != "IN")
        return refuse("IN EXPECTED AT " + (word().empty() ? std::string("THE END") : word()));
    ++at;
    s.hostFile = word();
    // Without the test for TO, a statement lacking its host file would take the keyword as the
    // file's name.
    if (s.hostFile.empty() || s.hostFile == "TO")
        return refuse("HOST FILE EXPECTED AFTER IN");
    ++at;
    if (word() != "TO")
        return refuse("TO EXPECTED AT " + (word().empty() ? std::string("THE END") : word()));
    ++at;
    if (word() == "ALL") {
        s.all = true;
        ++at;
    }
    if (!fieldList(s.crossFields))
        return refuse("CROSS-REFERENCED FIELD EXPECTED AT " + (word().empty() ? std::string("THE END") : word()));
    if (word() != "IN")
        return refuse("IN EXPECTED AT " + (word().empty() ? std::string("THE END") : word()));
    ++at;
    s.crossFile = word();
    if (s.crossFile.empty() || s.crossFile == "AS")
        return refuse("CROSS-REFERENCED FILE EXPECTED AFTER IN");
    ++at;
    if (word() == "AS") {
        ++at;
        s.name = word();
        if (s.name.empty())
            return refuse("JOIN NAME EXPECTED AFTER AS");
        ++at;
    }
    if (at < words.size())
        return refuse("TEXT AFTER THE STATEMENT: " + words[at]);
    // Sizes are tested only after the whole text fits the form, so a misplaced word is reported
    // before a name that is too long.
    if (s.hostFields.size() > kMaxJoinFields || s.crossFields.size() > kMaxJoinFields)
        return refuse("MORE THAN FOUR JOIN FIELDS");
    if (s.hostFields.size() != s.crossFields.size())
        return refuse("HOST AND CROSS-REFERENCED FIELDS DIFFER IN NUMBER");
    if (s.name.size() > kFileNameLength)
        return refuse("JOIN NAME LONGER THAN 8 CHARACTERS: " + s.name);
    if (s.hostFile.size() > kFileNameLength || s.crossFile.size() > kFileNameLength)
        return refuse("FILE NAME LONGER THAN 8 CHARACTERS");
    for (const auto* list : {&s.hostFields, &s.crossFields})
        for (const std::string& name : *list)
            if (name.size() > kNameLength)
                return refuse("FIELD NAME LONGER THAN 12 CHARACTERS: " + name);
    out.statement = std::move(s);
    return out;
}

// Returns the first problem found, the host's outline before the cross-referenced file's. Both
// outlines stay local to the call, which keeps the field pointers below valid.
std::string checkJoin(const JoinStatement& s)
{
    const MasterOutline host = outlineMaster(s.hostFile);
    // A nonzero message means there is no outline to check; when it carries no insert, the file
    // name stands in.
    if (host.message != 0)
        return "HOST FILE " + s.hostFile + ": " + (host.insert.empty() ? s.hostFile : host.insert);
    if (host.suffix != "FIX" && host.suffix != "COM")
        return "HOST FILE " + s.hostFile + " HAS SUFFIX=" + host.suffix + ": ONLY FIX AND COM FILES ARE JOINED";
    const MasterOutline cross = outlineMaster(s.crossFile);
    if (cross.message != 0)
        return "CROSS-REFERENCED FILE " + s.crossFile + ": " + (cross.insert.empty() ? s.crossFile : cross.insert);
    if (cross.suffix != "FIX" && cross.suffix != "COM")
        return "CROSS-REFERENCED FILE " + s.crossFile + " HAS SUFFIX=" + cross.suffix +
               ": ONLY FIX AND COM FILES ARE JOINED TO";
    // A comma-delimited file of several segments starts each record with its segment's number;
    // the joined segment is the root, so only a file of one segment is read by its values' places.
    if (cross.suffix == "COM" && cross.segments.size() > 1)
        return "CROSS-REFERENCED FILE " + s.crossFile + " HAS SUFFIX=COM AND MORE THAN ONE SEGMENT";
    if (win::equalsNoCase(s.hostFile, s.crossFile))
        return "A FILE IS NOT JOINED TO ITSELF: " + s.hostFile;
    for (const std::string& name : s.hostFields) {
        const MasterOutline::Field* field = findField(host, name);
        if (field == nullptr)
            return "FIELD " + name + " IS NOT IN " + s.hostFile;
        // Only the presence of a WITH field matters here; that it is a real field of the host is
        // tested after the loop.
        if (field->virtualField && s.withField.empty())
            return "FIELD " + name + " OF " + s.hostFile + " IS A DEFINE FIELD: WITH NAMES ITS SEGMENT";
    }
    if (!s.withField.empty()) {
        const MasterOutline::Field* with = findField(host, s.withField);
        if (with == nullptr || with->virtualField)
            return "WITH FIELD " + s.withField + " IS NOT A FIELD OF " + s.hostFile;
    }
    for (const std::string& name : s.crossFields) {
        const MasterOutline::Field* field = findField(cross, name);
        // Segment 1 is the root; a key field lower down is refused even though the file has it.
        if (field == nullptr || field->virtualField || field->segment != 1)
            return "FIELD " + name + " IS NOT IN THE ROOT SEGMENT OF " + s.crossFile;
    }
    return {};
}

// A replaced join keeps its place in the order. Joins without a name are always appended, so
// entering the same one twice gives two entries.
void addJoin(JoinStatement statement)
{
    auto& table = joinTable();
    if (!statement.name.empty()) {
        const auto same =
            std::find_if(table.begin(), table.end(), [&](const JoinStatement& j) { return j.name == statement.name; });
        if (same != table.end()) {
            *same = std::move(statement);
            return;
        }
    }
    table.push_back(std::move(statement));
}

// Names the table does not hold give 0, which runJoin reports as an unknown name, except for "*"
// on an empty list.
size_t clearJoins(std::string_view name)
{
    auto& table = joinTable();
    const size_t before = table.size();
    if (name == "*")
        table.clear();
    else
        std::erase_if(table, [&](const JoinStatement& j) { return win::equalsNoCase(j.name, name); });
    return before - table.size();
}

size_t clearJoinsOf(std::string_view hostFile)
{
    auto& table = joinTable();
    const size_t before = table.size();
    std::erase_if(table, [&](const JoinStatement& j) { return win::equalsNoCase(j.hostFile, hostFile); });
    return before - table.size();
}

// The span views the table itself, so it must not be kept across addJoin or a clearing call.
std::span<const JoinStatement> joins()
{
    return joinTable();
}

// Returns copies, which stay valid when the list changes later.
std::vector<JoinStatement> joinsOf(std::string_view hostFile)
{
    std::vector<JoinStatement> out;
    for (const JoinStatement& j : joinTable())
        if (win::equalsNoCase(j.hostFile, win::trimBlanks(hostFile)))
            out.push_back(j);
    return out;
}

// Writes the words in the order parseJoin reads them, so the text parses back to an equal
// statement.
std::string joinText(const JoinStatement& s)
{
    std::string text = "JOIN " + joined(s.hostFields);
    if (!s.withField.empty())
        text += " WITH " + s.withField;
    text += " IN " + s.hostFile + (s.all ? " TO ALL " : " TO ") + joined(s.crossFields) + " IN " + s.crossFile;
    if (!s.name.empty())
        text += " AS " + s.name;
    return text;
}

// Replaces the whole table, so no key of an earlier set remains.
void setJoinKeys(std::vector<JoinKey> keys)
{
    keyTable() = std::move(keys);
}

// Null means the segment has no join key. The pointer holds until the next setJoinKeys.
const JoinKey* joinKeyOf(int32_t segment)
{
    for (const JoinKey& key : keyTable())
        if (key.segment == segment)
            return &key;
    return nullptr;
}

}  // namespace zolva::engine
