// The FILEDEF tool: the FILEDEF commands of a procedure chunk, one entry per logical file name,
// each allocated to a disk file (with its record format, record length and APPEND), the printer,
// the terminal (perhaps in lower case) or released (CLEAR).
#pragma once

#include "tools/command_tool_frame.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zolva::tools {

class CFiledefToolWnd;

namespace filedefpage {
inline constexpr unsigned Id = 24600;
inline constexpr int File = 24578;
inline constexpr int Fixed = 24580;
inline constexpr int RecordSize = 24581;
inline constexpr int Append = 24583;
inline constexpr int Lower = 24585;
inline constexpr int Browse = 24586;
inline constexpr int New = 24587;
inline constexpr int Delete = 24588;
inline constexpr int Disk = 24591;
inline constexpr int Printer = 24592;
inline constexpr int Terminal = 24593;
inline constexpr int Clear = 24594;
inline constexpr int Name = 24595;
inline constexpr int List = 24596;
inline constexpr int Exit = 1;
inline constexpr int Run = 24608;
}  // namespace filedefpage

// One FILEDEF command.
struct CFiledefEntry {
    QString name;    // at most 8 characters; empty for a new entry
    QString device;  // DISK, PRINTER, TERMINAL (also read as TERM), CLEAR or another word
    QString file;    // the disk file's path, at most 127 characters
    bool fixed = false;
    QString recordFormat;  // the RECFM word as read (F, FB, V, VB); empty when none
    int recordLength = 0;  // LRECL, 0 when not given
    bool lower = false;
    bool append = false;
};

// The entries of a chunk, or the line where reading failed.
struct FiledefRead {
    std::vector<CFiledefEntry> entries;
    std::optional<QString> failedLine;
};
FiledefRead ReadFiledefLines(const QStringList& lines);
// One line per entry with a name (a DISK entry also needs its file); a path with blanks quoted.
QStringList WriteFiledefLines(const std::vector<CFiledefEntry>& entries);

class CFiledefToolPage : public CCommandToolPage {
    Q_OBJECT
public:
    CFiledefToolPage(CFiledefToolWnd* frame, std::vector<CFiledefEntry> entries);
    ~CFiledefToolPage() override;

    const std::vector<CFiledefEntry>& entries() const { return entries_; }
    int current() const { return current_; }
    void StoreControls();
    bool CheckCurrentEntry();
    void newEntry();
    void deleteEntry();
    void browse();

    QLineEdit* nameEdit() const { return name_; }
    QListWidget* list() const { return list_; }
    QLineEdit* fileEdit() const { return file_; }
    QLineEdit* recordSizeEdit() const { return recordSize_; }
    QCheckBox* fixedBox() const { return fixed_; }
    QCheckBox* appendBox() const { return append_; }
    QCheckBox* lowerBox() const { return lower_; }
    QPushButton* browseButton() const { return browse_; }
    QRadioButton* deviceButton(int n) const { return devices_[n]; }

    // Where Browse gets a path (the frame's file-open dialog); tests replace it. Answers the
    // chooser set before.
    using Chooser = std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& filter,
                                                         const QString& start)>;
    static Chooser setChooser(Chooser chooser);

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowCurrentEntry();
    void selectionChanged();
    void deviceClicked(int n);
    void fixedClicked();
    void flagClicked();
    void selectRow(int row);
    CFiledefEntry* currentEntry();

    std::vector<CFiledefEntry> entries_;
    int current_ = -1;
    bool loading_ = false;
    QLineEdit* name_ = nullptr;
    QListWidget* list_ = nullptr;
    QRadioButton* devices_[4] = {};
    QLabel* fileLabel_ = nullptr;
    QLineEdit* file_ = nullptr;
    QPushButton* browse_ = nullptr;
    QCheckBox* fixed_ = nullptr;
    QLabel* recordLabel_ = nullptr;
    QLineEdit* recordSize_ = nullptr;
    QCheckBox* append_ = nullptr;
    QCheckBox* lower_ = nullptr;
};

class CFiledefToolWnd : public CCommandToolWnd {
    Q_OBJECT
public:
    CFiledefToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure, const QString& application,
                    CCommentChunk* chunk, QMdiArea* area = nullptr);
    ~CFiledefToolWnd() override;
    CFiledefToolPage* filedefPage() const { return static_cast<CFiledefToolPage*>(page()); }

    bool CanClose() override;
    bool onCommand(int id) override;

protected:
    CCommandToolPage* makePage() override;
    QStringList runLines() override;
    void takePendingEdit() override;
    void afterAnswer(int answer) override;

private:
    std::vector<CFiledefEntry> read_;
};

}  // namespace zolva::tools
