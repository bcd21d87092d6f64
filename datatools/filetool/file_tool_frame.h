// The file tool: an MDI window editing one master file, with the segment page at the top (the
// current segment's name, type, parent and optional attributes), the field grid below it and the
// segment diagram beside it. Edits go straight into the parsed master; Save and Yes on close
// write the file only once the master reader and the engine's parse both read its text back.
// The tool answers "modified" while its text differs from the text it last read or wrote.
#pragma once

#include "datatools/filetool/segment_dialogs.h"
#include "datatools/selection_list.h"
#include "platform/ui/command.h"
#include "platform/ui/mdi_child.h"
#include "platform/ui/undo_history.h"
#include "shell/shell_object.h"
#include "shell/tool_launchers.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMdiArea;
class QMenuBar;
class QPushButton;

namespace zolva::schema {
class CMASTERFILE;
class CMASTERSEGMENT;
}  // namespace zolva::schema

namespace zolva::datatools {

class CFieldGrid;
class CFileToolDefinesDlg;
class CFileToolFrame;
class CMasterDiagram;

// The frame's commands.
namespace filetoolcmd {
inline constexpr int Save = 12291;
inline constexpr int Exit = 12298;
inline constexpr int Undo = 12299;
inline constexpr int Cut = 12302;
inline constexpr int Copy = 12303;
inline constexpr int Paste = 12304;
inline constexpr int Delete = 12305;
inline constexpr int AddSegment = 12307;
inline constexpr int Fonts = 12318;
inline constexpr int Tile = 12325;
inline constexpr int Cascade = 12326;
inline constexpr int ToggleDiagram = 12327;
inline constexpr int Insert = 12334;
}  // namespace filetoolcmd

// The strip above the grid: the current segment and its optional attributes.
class CSegmentPage : public QWidget {
    Q_OBJECT
public:
    CSegmentPage(CFileToolFrame* frame, schema::CMASTERFILE* master, QWidget* parent);
    // Shows another master (after an undo) and fills the lists again.
    void SetMaster(schema::CMASTERFILE* master);

    // Fills the controls from the segment (none: everything empty).
    void ShowSegment(schema::CMASTERSEGMENT* segment);
    // Adds a new segment's name to the name list.
    void AddToSegmentList(const QString& name);
    void SetPageFont(const QFont& font);

    QComboBox* nameCombo() const { return name_; }
    QComboBox* typeCombo() const { return type_; }
    QComboBox* parentCombo() const { return parent_; }
    QPushButton* crButton() const { return cr_; }
    QLineEdit* locationEdit() const { return location_; }
    QCheckBox* encryptionBox() const { return encryption_; }
    QPushButton* pictureButton() const { return picture_; }
    QPushButton* definesButton() const { return defines_; }

    // The handlers of the controls (the signals call them; tests may too).
    void OnNameChosen(int index);
    void OnNameTyped(const QString& text);
    void OnTypeChosen(int index);
    void OnParentChosen(int index);
    void OnCrossReference();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fillLists();
    void updateCr(bool openWhenEmpty);
    void selectType(const QString& type);
    void selectParent(const QString& parent);

    CFileToolFrame* frame_;
    schema::CMASTERFILE* master_;
    QComboBox* name_ = nullptr;
    QComboBox* type_ = nullptr;
    QComboBox* parent_ = nullptr;
    QPushButton* cr_ = nullptr;
    QLineEdit* location_ = nullptr;
    QCheckBox* encryption_ = nullptr;
    QPushButton* picture_ = nullptr;
    QPushButton* defines_ = nullptr;
    int parentIndex_ = -1;
    int typeIndex_ = -1;
    bool filling_ = false;
};

// "FileTool : Cross Reference Information": the cross-referenced file, key and segment.
class CCrossRefDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    CCrossRefDlg(const QString& file, const QString& key, const QString& segment, QWidget* parent = nullptr);
    // 1 OK, 2 Cancel.
    int DoModal() override;
    QString file() const { return file_; }
    QString key() const { return key_; }
    QString segment() const { return segment_; }
    QLineEdit* edit(int id) const;

protected:
    bool OnInitDialog() override;

private:
    QString file_, key_, segment_;
    QLineEdit* edits_[3]{};
};

class CFileToolFrame : public CSavedPosMDIChild,
                       public shell::CShellTool,
                       public CSelectionList,
                       public CSegmentOwner,
                       public zolva::ui::CommandTarget {
    Q_OBJECT
public:
    // lines: the master's text (the owner's; Save writes the saved text back into them); path:
    // the master's file. The area defaults to the main frame's. application: the application
    // file the tool was opened for (its data search path is looked through), or none.
    CFileToolFrame(QStringList* lines, shell::CToolDocument* owner, const QString& path, QMdiArea* area = nullptr,
                   const QString& application = {});
    ~CFileToolFrame() override;

    // CShellObject
    bool IsModified() override;
    void Close() override;
    void Activate() override;
    bool CanClose() override;
    bool Open() override { return open_; }
    bool Save() override;

    // CSelectionList: a segment box was clicked.
    void OnItemAdded(QString name) override;
    // CSegmentOwner
    QStringList SegmentNames() const override;
    void AddSegment(const QString& name, const QString& typeText, const QString& parentName) override;

    bool onCommand(int id) override;
    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;

    // 0 in the minimal-changes mode, else 1.
    bool MayChange() const { return changeMode_ != changemode::MinimalChanges; }
    int changeMode() const { return changeMode_; }
    schema::CMASTERSEGMENT* GetCurrentSegment() const { return current_; }
    void SetCurrentSegment(schema::CMASTERSEGMENT* segment) { current_ = segment; }
    void ShowSegment();
    void RenameSegment(const QString& name);
    // Moves the current segment below the named parent; false (with a beep) when it cannot go there.
    bool MoveSegment(const QString& parentName);
    void ToggleDiagram();
    void ToggleDefines();
    // Records the text before the changes made since the last call as one step to undo; the
    // tool calls it on a short timer and before every Undo.
    void NoteChanges();
    // Puts the text of the last step back; false (with a beep) when there is none.
    bool Undo();
    bool CanUndo() const { return history_.CanUndo(); }
    // After Yes on close saved a master of the product's own data files: asks whether to run
    // REBUILD and, on OK in the Rebuild dialog, runs its lines as the shell's generated
    // procedure. True when the procedure was handed to the engine.
    bool OfferRebuild();

    schema::CMASTERFILE* master() const { return master_.get(); }
    CSegmentPage* page() const { return page_; }
    CFieldGrid* grid() const { return grid_; }
    CMasterDiagram* diagram() const { return diagram_; }
    CFileToolDefinesDlg* definesDialog() const { return defines_; }
    QString path() const { return path_; }
    // The master's text as the tool would write it.
    std::vector<std::string> currentLines() const;
    // The frame's menu.
    static std::unique_ptr<QMenuBar> BuildMenu();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int decideChangeMode();
    // The folders of the data search path.
    QStringList dataSearchFolders() const;
    void layoutViews();
    // Places the diagram and the Defines windows below the tool's window.
    void placeToolWindows();
    void onActivated(bool active);
    void chooseFont();
    void rebuildDiagram(bool show);
    // Reads the text as the tool's master, keeping the current segment by name.
    void restoreText(const std::vector<std::string>& lines);

    QString path_;
    QString application_;
    std::vector<std::string> oemLines_;                   // the text the model was read from (kept alive for it)
    std::vector<std::string> baseline_;                   // the text last read or written
    std::unique_ptr<schema::CMASTERFILE> baselineModel_;  // that text read
    void setBaseline(std::vector<std::string> lines);
    QMetaObject::Connection activation_;
    std::unique_ptr<schema::CMASTERFILE> master_;
    schema::CMASTERSEGMENT* current_ = nullptr;
    QWidget* client_ = nullptr;
    CSegmentPage* page_ = nullptr;
    CFieldGrid* grid_ = nullptr;
    CMasterDiagram* diagram_ = nullptr;
    CFileToolDefinesDlg* defines_ = nullptr;
    QFont font_;
    std::vector<std::string> snapshot_;  // the text at the last NoteChanges
    zolva::ui::CUndoHistory history_{32, [](void* block) { delete static_cast<std::vector<std::string>*>(block); }};
    int changeMode_ = changemode::AllChanges;
    bool open_ = false;
    bool active_ = false;
    // The tool windows that were shown when another window of the workbench took over; they
    // come back when the tool is active again.
    bool diagramWasShown_ = false;
    bool definesWereShown_ = false;
    bool closing_ = false;
};

// The maker the launchers use.
shell::CShellObject* MakeFileTool(const shell::ToolArguments& arguments);

}  // namespace zolva::datatools
