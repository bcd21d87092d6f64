// Application files (.QSN) and folder listings as the workbench uses them: CZOLAPP,
// CDOSFINDFILE, GETQSNPATH and FINDFILE of the engine-interface library.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QListWidget;

namespace zolva::engineif {

// What an application file holds. The search paths are made from the three
// origins: procedures are looked for along ZOLEX then ZOLPATH, data
// descriptions along ZOLDATA then ZOLPATH; relative directories are taken
// from the application file's folder, and when both origins of a kind are
// empty the application file's own folder is the whole path. The write
// directory of a kind is the first directory of its search path.
struct ApplicationFileContent {
    QString comment;
    QString zolvaOrigin;  // ZOLPATH: a ";"-list of directories
    QString taskOrigin;   // ZOLEX
    QString dataOrigin;   // ZOLDATA
    QString taskMask = QStringLiteral("*.zex");
    QString dataMask = QStringLiteral("*.mas");
    QStringList tasks;  // procedures, the first is the starting one
    QStringList data;   // data descriptions

    bool operator==(const ApplicationFileContent&) const = default;
};

// The text of an application file. The format is line based and meant to be
// read and compared by people:
//   ZOLVA APPLICATION 1
//   COMMENT "text"
//   ZOLPATH "dirs"   ZOLEX "dirs"   ZOLDATA "dirs"   (one a line, in this order)
//   TASKMASK "*.zex"
//   DATAMASK "*.mas"
//   TASK "name"      (one line per procedure, in order)
//   DATA "name"      (one line per data description, in order)
//   END
// Texts are quoted; \" \\ \n \r and \t stand for themselves, so every text
// reads back exactly.
QString formatApplicationFile(const ApplicationFileContent& content);

// The content of an application file's text, or why it is refused: the line
// and what was expected there.
struct ApplicationFileParse {
    std::optional<ApplicationFileContent> content;
    QString error;
};
ApplicationFileParse parseApplicationFile(const QString& text);

// An application file's bytes are its text in OEM (code page 437), as the engine's own files
// are. The bytes of a text: none when a character has no OEM form, that character then in bad.
std::optional<std::string> applicationFileBytes(const QString& text, QString& bad);
QString applicationFileText(std::string_view bytes);

// The longest comment an application keeps.
inline constexpr int kApplicationCommentLimit = 256;

// CZOLAPP: one application file, made by each user for one operation and
// dropped afterwards. Names in the lists and look-ups are compared without
// regard to case. Failures the user can cause are answered as the callers
// expect (0, empty text) and error() says why.
class CZOLAPP {
public:
    // An empty object: for NEWSAVE, ARCHIVE and UNARCHIVE, or an untitled
    // application that SAVE (name) writes.
    CZOLAPP();
    // Opens an existing file by full path or by name in the application
    // folder (".QSN" is added to a name without extension when only that
    // exists). The second argument is always 1. A damaged file is refused
    // with a message box naming the file, the line and what was expected;
    // such a file is never written over by SAVE.
    explicit CZOLAPP(const QString& file, int mode = 1);

    // Nonzero when the file was read.
    int ISVALID() const;
    // Why the last operation failed, or why the file was not read.
    const QString& error() const { return error_; }

    // Creates a new, empty application file: a bare name goes into the
    // application folder and gets ".QSN" when it has no extension. 0 on
    // success; nonzero when the name is unusable, a file of that name exists
    // already, or it cannot be written.
    int NEWSAVE(const QString& name);
    // The full path of the file (empty for an untitled object).
    QString GETFILENAME() const;

    // Nonzero, and the name of the first procedure, when there is one.
    int GETFIRSTTASK(QString* task) const;
    QString GETCOMMENT() const;
    // Keeps at most 256 characters.
    void SETCOMMENT(const QString& text);

    // The names of the lists; the answer is their count.
    int GETTASKLIST(QStringList& out) const;
    int GETDATALIST(QStringList& out) const;
    int GETTASKCOUNT() const;
    int GETDATACOUNT() const;
    // Replaces a list by the first count names (all when count is negative);
    // empty names are left out.
    void SETTASKLIST(const QStringList& names, int count = -1);
    void SETDATALIST(const QStringList& names, int count = -1);
    // Fills a list box with the names of a list, in order (emptied first).
    void LOADCLISTBOXWITHTASKLIST(QListWidget& list) const;
    void LOADCLISTBOXWITHDATALIST(QListWidget& list) const;

    // The files of that name (or mask) that the search path makes visible:
    // along the path, the first file of each name; their full paths when
    // fullPaths is nonzero, else their names. The fourth argument is accepted
    // as the callers pass it and not used. The answer is the count.
    int GETNEWVISIBLETASKLIST(QStringList& out, const QString& nameOrMask, int fullPaths = 1, int unused = 1) const;
    int GETNEWVISIBLEDATALIST(QStringList& out, const QString& nameOrMask, int fullPaths = 1, int unused = 1) const;

    // The full path of the first file of that name along the search path;
    // out empty when there is none. A name with a directory is looked for
    // there only.
    void GETFQTASKNAME(const QString& name, QString& out) const;
    void GETFQDATANAME(const QString& name, QString& out) const;
    // The folders for new files, ending in "/".
    void GETTASKWRITEPATH(QString& out) const;
    void GETDATAWRITEPATH(QString& out) const;
    // The search paths: absolute directories separated by ";".
    void GETTASKSEARCHPATH(QString& out) const;
    void GETDATASEARCHPATH(QString& out) const;
    void GETTASKMASK(QString& out) const;
    void GETDATAMASK(QString& out) const;

    // The origins the search paths are made from (";"-lists as given).
    void GETRESOLVEDZOLVAORIGIN(QString& out) const;
    void GETRESOLVEDTASKORIGIN(QString& out) const;
    void GETRESOLVEDDATAORIGIN(QString& out) const;
    void SETRESOLVEDZOLVAORIGIN(const QString& origin);
    void SETRESOLVEDTASKORIGIN(const QString& origin);
    void SETRESOLVEDDATAORIGIN(const QString& origin);

    // Appends the name; 0 (nothing changed) when it is empty or already
    // listed. Callers then SAVE.
    int ADDTASK(const QString& name);
    int ADDDATA(const QString& name);
    // Inserts the name at index (appended when the index is negative or past
    // the end). A name already listed is inserted all the same, so that the
    // viewers' icons keep their places; 0 only for an empty name.
    int INSERTTASKAT(int index, const QString& name);
    int INSERTDATAAT(int index, const QString& name);
    // Removes the entry; 0 when there is none at index.
    int DELETETASKAT(int index);
    int DELETEDATAAT(int index);

    // Writes the file back (or, given a name, as that file, which then becomes
    // this object's file) through a temporary file and a rename. Nonzero on
    // success; 0 for a read-only file, a file that was refused as damaged, an
    // untitled object without a name, or a failed write (the old file stays).
    int SAVE(const QString& name = {});
    // Nonzero when the file exists and may not be written.
    int GETREADONLYFLAG() const;

    // Takes the named application (full path or name in the application
    // folder) out of its folder into the folder's archive; nonzero on success.
    int ARCHIVE(const QString& name);
    // Brings an archived application back to where it was; nonzero on
    // success, 0 when it is not in the archive or a file has its name again.
    int UNARCHIVE(const QString& name);

    // The content as held (tests and the Application Editor's model).
    const ApplicationFileContent& content() const { return content_; }

private:
    QStringList searchDirectories(const QString& kindOrigin) const;
    QString folder() const;

    ApplicationFileContent content_;
    QString path_;
    bool valid_ = false;
    bool refused_ = false;  // the file exists but could not be read or was damaged
    QString error_;
};

// The archive folder beside the applications of a folder.
inline constexpr const char* kApplicationArchiveFolder = ".zolva-archive";

// CDOSFINDFILE: the files that match a mask in a folder or along a ";"-list
// of folders (the first file of each name, compared without regard to case),
// in the order of the folders and by name within each. A look-up by name
// costs the same however many files there are.
class CDOSFINDFILE {
public:
    CDOSFINDFILE(const QString& mask, const QString& folders);

    int COUNT() const;
    // Moves to the next match and answers its name (also put into name);
    // empty at the end.
    QString NEXT();
    QString NEXT(QString& name);
    // The current match's name (empty before the first NEXT and at the end).
    void NAME(QString& out) const;
    // The full path of the match of that name (the current one when name is
    // empty); empty when there is none.
    QString FQNAME(const QString& name = {}) const;
    // Display texts of the match of that name: "YYYY-MM-DD", "HH:MM" (local
    // time of the last change) and the size in bytes.
    QString FILEDATE(const QString& name = {}) const;
    QString FILETIME(const QString& name = {}) const;
    QString FILESIZE(const QString& name = {}) const;
    // All names, or all full paths, in order; the answer is the count.
    int GETNEWFILENAMELIST(QStringList& out) const;
    int GETNEWFQNAMELIST(QStringList& out) const;
    void LOADCLISTBOXWITHNAMELIST(QListWidget& list) const;

private:
    struct Match {
        QString name;
        QString path;
        qint64 size = 0;
        qint64 modified = 0;  // seconds since the epoch
    };
    const Match* find(const QString& name) const;

    std::vector<Match> matches_;
    // Each match's index by its name with its ASCII letters in upper case.
    std::unordered_map<std::string, std::size_t> byFoldedName_;
    int current_ = -1;
};

// The folder of application files, ending in "/": the QSNPath key of section
// Shell of ZAVIZE.INI when set, else the Windows directory (created on use).
QString GETQSNPATH();
void GETQSNPATH(QString& out);

// out becomes the path of the file of that name (compared without regard to
// case) in the folder, or along a ";"-list of folders; empty when there is
// none. A name with a directory is looked for there only.
void FINDFILE(const QString& name, QString& out, const QString& folder);

}  // namespace zolva::engineif
