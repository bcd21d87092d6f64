// The workbench's histories, one list of lines per tool id, and the session file
// "zolshell.ses" that keeps them from one run of the shell to the next.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <string>

namespace zolva::shell {

class CSessionStore {
public:
    // The lists 0 to 18: list 0 is never saved; 1 to 18 are, in order.
    static constexpr int kListCount = 19;
    static constexpr const char* kHeader = "ZOLVA SESSION rev 1.0";
    static constexpr const char* kDefaultFileName = "zolshell.ses";

    // A plain name is kept in the Windows directory beside ZAVIZE.INI (the shell's
    // current directory is no place for a per-user file); a path is used as it stands.
    // The lists start empty; then Open.
    explicit CSessionStore(const std::string& fileName);
    virtual ~CSessionStore();  // saves first
    CSessionStore(const CSessionStore&) = delete;
    CSessionStore& operator=(const CSessionStore&) = delete;

    // The list of a tool id (0 to 18), changed in place by the callers. Histories are
    // text: they are made OEM only in the file.
    QStringList& GetList(int toolId);
    const QStringList& GetList(int toolId) const;

    // Reads the file when its first line is the header; a missing or foreign file leaves
    // the lists empty and answers 1.
    bool Open();
    // Reads the whole file; 0 (no list changed) when the first line is not the header.
    bool Load();
    // Writes the whole file through a temporary file and a rename. A file that cannot be
    // written is said in a message and the old file stays whole; answers 0 then.
    bool Save();

    const std::string& GetFileName() const { return path_; }

private:
    std::array<QStringList, kListCount> lists_;
    std::string path_;
};

// True when the list has no lines or all its lines are empty.
bool IsBlankList(const QStringList& lines);

// The lines of a history as they go into a file: OEM bytes, each ended by a line feed;
// nothing at all for a blank history.
std::string historyFileText(const QStringList& lines);
// The lines of a file's OEM text (LF, CR LF or CR line ends; a last line end adds no line).
QStringList historyFromFileText(std::string_view text);

}  // namespace zolva::shell
