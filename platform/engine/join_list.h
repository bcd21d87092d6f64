// The joins in force: JOIN statements read from their text, checked against the two masters,
// and kept until JOIN CLEAR; the set-up hangs each joined file under its host as a child segment.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// At most this many fields make one join's key.
inline constexpr size_t kMaxJoinFields = 4;

// One JOIN statement:
//   JOIN h1 [AND h2 ...] [WITH real] IN host TO [ALL] c1 [AND c2 ...] IN cross [AS name]
// Words are compared without regard to case and match whole (a field named LAND is no AND);
// commas count as blanks. WITH names the real field of the host whose segment a DEFINE FILE
// field used as host field belongs to. TO ALL joins every record of the key (a multiple
// child), TO the first one (a unique child).
struct JoinStatement {
    std::vector<std::string> hostFields;  // upper case, in the order written
    std::string withField;
    std::string hostFile;
    bool all = false;
    std::vector<std::string> crossFields;
    std::string crossFile;
    std::string name;  // the AS name, empty when none
};

// The statement or why it is not one (the text then names the word at fault).
struct JoinParse {
    std::optional<JoinStatement> statement;
    std::vector<std::string> clearNames;  // JOIN CLEAR: the names, "*" for every join
    bool clear = false;
    std::string error;
};
JoinParse parseJoin(std::string_view text);

// Checks a statement against the masters of its two files; an empty text when it can be
// taken, else why not (the insert of the refusal message).
std::string checkJoin(const JoinStatement& statement);

// Enters a checked statement; one of the same AS name is replaced.
void addJoin(JoinStatement statement);

// Drops the joins of a name ("*": all); the number dropped.
size_t clearJoins(std::string_view name);

// Drops the joins whose host is the file (its case not counted); the number dropped.
size_t clearJoinsOf(std::string_view hostFile);

// The joins in force, in the order given.
std::span<const JoinStatement> joins();

// The joins whose host is the file (its case not counted).
std::vector<JoinStatement> joinsOf(std::string_view hostFile);

// The statement as the engine reports it (? JOIN).
std::string joinText(const JoinStatement& statement);

// How the record reader finds a joined segment's records: the host's key fields and the
// joined file's, field numbers of the request's field table, for each joined segment.
struct JoinKey {
    int32_t segment = 0;
    std::vector<int32_t> hostFields;
    std::vector<int32_t> targetFields;
    bool multiple = false;
};
void setJoinKeys(std::vector<JoinKey> keys);
const JoinKey* joinKeyOf(int32_t segment);

}  // namespace zolva::engine
