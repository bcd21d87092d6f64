// The USE tool: the USE block of a procedure as a list of database files, each perhaps under
// another master name or on a server, opened new or read-only, and the action on the engine's
// current list (clear it, append to it, or replace only the named files).
#pragma once

#include "tools/command_tool_frame.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zolva::tools {

class CUseToolWnd;

namespace usepage {
inline constexpr unsigned Id = 24712;
inline constexpr int FileName = 24700;
inline constexpr int List = 24701;
inline constexpr int Clear = 24702;
inline constexpr int MasterName = 24703;
inline constexpr int Add = 24704;
inline constexpr int NewFile = 24705;
inline constexpr int ReadOnly = 24706;
inline constexpr int Server = 24707;
inline constexpr int Exit = 24708;
inline constexpr int New = 24709;
inline constexpr int Delete = 24710;
inline constexpr int Browse = 24711;
inline constexpr int Replace = 24715;
inline constexpr int Run = 24717;
inline constexpr int ErrorCaption = 24713;
inline constexpr int BrowseFilter = 24716;
}  // namespace usepage

// One database file of the block.
struct CUseEntry {
    QString fileName;    // at most 128 characters
    QString masterName;  // at most 8; used only without a server
    QString server;      // at most 8
    bool isNew = false;
    bool readOnly = false;
};

enum class UseAction { Clear, Add, Replace };

struct UseRequest {
    UseAction action = UseAction::Clear;
    std::vector<CUseEntry> entries;
};

// The block read from its lines; on failure, the line where reading stopped.
struct UseReadResult {
    std::optional<UseRequest> request;
    QString failedLine;
};
UseReadResult ReadUseRequest(const QStringList& lines);
// "USE" with its action word, one line per named file, "END". A name with a blank is quoted
// for the engine (the page's boxes take no double quote, which no command line can carry).
QStringList WriteUseLines(const UseRequest& request);
// The bare name of a file: no drive, directory or extension.
QString BareFileName(const QString& path);

class CUseToolPage : public CCommandToolPage {
    Q_OBJECT
public:
    explicit CUseToolPage(CUseToolWnd* frame);
    ~CUseToolPage() override;

    const UseRequest& request() const { return request_; }
    int selected() const { return selected_; }
    // Stores what the boxes hold into the selected entry.
    void storePendingEdits();
    void newEntry();
    void deleteEntry();
    void browse();
    void select(int index);

    QListWidget* list() const { return list_; }
    QLineEdit* fileEdit() const { return file_; }

    // Where Browse gets a path (the frame's file-open dialog); tests replace it; an empty
    // function restores the dialog. Answers the chooser set before.
    using Chooser = std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& filter,
                                                         const QString& start)>;
    static Chooser setChooser(Chooser chooser);

protected:
    bool OnInitDialog() override;

private:
    void show(int index);
    void flagClicked(bool newFile);
    void actionClicked();
    UseRequest request_;
    int selected_ = -1;
    bool loading_ = false;
    QRadioButton* actions_[3] = {};
    QListWidget* list_ = nullptr;
    QLineEdit* file_ = nullptr;
    QLineEdit* master_ = nullptr;
    QLineEdit* server_ = nullptr;
    QCheckBox* newFile_ = nullptr;
    QCheckBox* readOnly_ = nullptr;
};

class CUseToolWnd : public CCommandToolWnd {
    Q_OBJECT
public:
    CUseToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure, const QString& application,
                CCommentChunk* chunk, QMdiArea* area = nullptr);
    ~CUseToolWnd() override;
    CUseToolPage* usePage() const { return static_cast<CUseToolPage*>(page()); }

protected:
    CCommandToolPage* makePage() override;
    QStringList runLines() override;
    void takePendingEdit() override;
    void afterAnswer(int answer) override;
};

}  // namespace zolva::tools
