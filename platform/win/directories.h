// The Windows, TEMP and private per-user directories, and the safe ways of
// writing files: replace-by-rename, and new files in the private directory.
#pragma once

#include <string>
#include <string_view>

namespace zolva::win {

// A path, or the reason there is none: error is empty on success.
struct PathResult {
    std::string path;
    std::string error;

    explicit operator bool() const { return error.empty(); }
};

// The Windows directory, home of the private initialisation files:
// $ZOLVA_WINDIR when set, else $XDG_CONFIG_HOME/zolva, else ~/.config/zolva.
// Created (mode 0700) when it does not exist yet.
PathResult windowsDirectory();

// The TEMP directory: $TEMP, else $TMPDIR, else /tmp. Not created.
std::string tempDirectory();

// The private per-user directory TEMP/zolva-<uid> where generated procedures,
// scratch and swap files go. Created with mode 0700; refused when what is
// found there is a symbolic link, not a directory, another user's, or open to
// group or others. A refused directory is neither followed nor changed.
PathResult privateDirectory();

// The path of a plain file name inside the private directory. Refuses an
// empty name, ".", "..", and names holding "/", "\" or a NUL.
PathResult privatePath(std::string_view fileName);

// An open file in the private directory; closes itself.
class PrivateFile {
public:
    PrivateFile() = default;
    PrivateFile(PrivateFile&& other) noexcept;
    PrivateFile& operator=(PrivateFile&& other) noexcept;
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;
    ~PrivateFile();

    // True while the file is open.
    explicit operator bool() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Why the file could not be made, or why the last write or close failed.
    const std::string& error() const { return error_; }

    // Writes the whole of data; false (and error() says why) when it could not.
    bool write(std::string_view data);
    // Closes the file; false when the system reported an error on closing.
    bool close();

private:
    friend PrivateFile createPrivateFile(std::string_view fileName);
    friend PrivateFile createUniquePrivateFile(std::string_view prefix);
    PrivateFile(int fd, std::string path, std::string error);

    int fd_ = -1;
    std::string path_;
    std::string error_;
};

// Creates a new file of that plain name in the private directory, mode 0600,
// failing when anything (a file, a link) already has the name.
PrivateFile createPrivateFile(std::string_view fileName);

// Creates a new file in the private directory whose name is the prefix and six
// random characters, as mkstemp does; for scratch and swap files.
PrivateFile createUniquePrivateFile(std::string_view prefix);

// Removes the files of the private directory that a run made with the prefix and its run tag
// (createUniquePrivateFile(prefix + runTag())) and that outlived it (run_files.h).
void removeAbandonedPrivateFiles(std::string_view prefix);

// Writes contents as the file of that plain name in the private directory,
// replacing whatever had the name (a link there is replaced, not followed).
PathResult writePrivateFile(std::string_view fileName, std::string_view contents);

// Writes contents as the file path through a temporary file in the same
// directory and a rename, so that a failure leaves the old file as it was. An
// existing file keeps its permission bits; a new one gets 0666 less the umask.
// A symbolic link at path is followed: its target file is written so (in the
// target's directory) and the link stays. A pipe, a device or a socket at path
// (or at a link's end) is opened and written into, never replaced.
PathResult writeFileReplacing(const std::string& path, std::string_view contents);

// A file written piece by piece with writeFileReplacing's rules: begin opens a temporary file
// beside the file path names (its links followed), or the pipe, device or socket found there;
// write adds bytes; commit puts the file in place. A replacement not committed, or one whose
// write failed, removes its temporary file and leaves the old file as it was. The temporary
// file is ".NAME." with the run's tag and six random characters (run_files.h): a run ended by
// SIGTERM, SIGINT or SIGHUP removes it, and the next replacement of the file removes one left
// by a run that no longer exists.
class FileReplacement {
public:
    static FileReplacement begin(const std::string& path);
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    FileReplacement(const FileReplacement&) = delete;
    ~FileReplacement();

    // Empty while every step so far has succeeded.
    const std::string& error() const { return error_; }
    explicit operator bool() const { return error_.empty(); }

    // Adds bytes; false (and error()) when they could not be written. After a failure nothing
    // more is written and commit reports the failure.
    bool write(std::string_view bytes);

    // Makes the written bytes the file: fsync, rename over the old file, fsync of the directory.
    PathResult commit();

private:
    FileReplacement() = default;
    friend std::string replaceAt(int, const std::string&, const std::string&, std::string_view, unsigned, bool);
    void openAt(int directoryFd, const std::string& directory, const std::string& name, unsigned mode, bool keepMode);
    void abandon();

    std::string path_;       // the path the caller named
    std::string shownPath_;  // the file written, as messages name it
    std::string linkNote_;   // added to an error when path_ is a link
    std::string temporary_;  // the temporary file's name in directoryFd_, empty when written into
    std::string target_;     // the file's name in directoryFd_
    int directoryFd_ = -1;
    int fd_ = -1;
    unsigned mode_ = 0;
    bool copyMode_ = false;
    int registration_ = -1;  // the temporary file's place among the run's files
    std::string error_;
};

}  // namespace zolva::win
