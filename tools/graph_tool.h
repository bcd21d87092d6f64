// The GRAPH tool: a GRAPH request built by choosing fields of a data description for the Y
// and the X axis, with prefixes, titles, heading and footing, a look and the output; run,
// written back into the procedure, or saved as a procedure of its own.
#pragma once

#include "tools/command_tool_frame.h"
#include "tools/graph_request.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zolva::shell {
class CFieldListBox;
class CFileFieldList;
}  // namespace zolva::shell
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zolva::tools {

class CGraphToolWnd;

namespace graphpage {
inline constexpr unsigned Id = 25015;
inline constexpr int FieldsLabel = 106;
inline constexpr int Detail = 25000;
inline constexpr int Summary = 25001;
inline constexpr int Horizontal = 25002;
inline constexpr int Vertical = 25004;
inline constexpr int Fields = 25005;
inline constexpr int XAxis = 25006;
inline constexpr int YAxis = 25007;
inline constexpr int XField = 25008;
inline constexpr int YList = 25009;
inline constexpr int Up = 25010;
inline constexpr int Down = 25011;
inline constexpr int Delete = 25012;
inline constexpr int Prefix = 25013;
inline constexpr int Look = 25014;
inline constexpr int Heading = 25017;
inline constexpr int Footing = 25018;
inline constexpr int Pie = 25021;
inline constexpr int Selection = 25022;
inline constexpr int YTitle = 25027;
inline constexpr int XTitle = 25030;
inline constexpr int Exit = 25031;
inline constexpr int Run = 25043;
inline constexpr int Screen = 25046;
inline constexpr int Printer = 25047;
inline constexpr int WinForm = 25048;
inline constexpr int File = 25049;
inline constexpr int FormName = 25050;
inline constexpr int ControlName = 25052;
inline constexpr int FormGroup = 25054;
inline constexpr int FileName = 25055;
inline constexpr int FileLabel = 25056;
inline constexpr int Limit = 25058;
// The frame's commands.
inline constexpr int SaveCommand = 20493;
inline constexpr int SaveAsCommand = 20495;
}  // namespace graphpage

// The look files offered: the "*.tdl" files of the engine program's directory, by name.
QStringList GraphLookFiles();
QString GraphLookDirectory();

class CGraphToolPage : public CCommandToolPage {
    Q_OBJECT
public:
    explicit CGraphToolPage(CGraphToolWnd* frame);
    ~CGraphToolPage() override;

    // The model as the controls show it now.
    GraphModel Model() const;
    bool readFailed() const { return failed_; }

    // A field added by name as a double-click adds it; false when it is not added.
    bool AddField(const QString& name);
    void MoveY(int delta);
    void DeleteY();
    void RefillLooks();
    bool RefillFields();

    QListWidget* fieldList() const { return fields_; }
    QListWidget* yList() const { return yList_; }
    QComboBox* prefixBox() const { return prefix_; }
    QComboBox* lookBox() const { return look_; }

protected:
    bool OnInitDialog() override;

private:
    bool parseMaster(const QString& master, bool newGraph);
    std::optional<GraphField> lookup(const QString& name) const;
    void showModel(const GraphModel& model);
    void ySelected();
    void prefixChosen(int index);
    void outputChosen();
    void setChanged() { changed = true; }

    QString master_;
    std::unique_ptr<zolva::shell::CFileFieldList> fieldList_;
    std::unique_ptr<zolva::shell::CFieldListBox> fieldBox_;
    std::vector<GraphYEntry> y_;
    QStringList conditions_;
    bool failed_ = false;
    bool loading_ = false;

    QLabel* fieldsLabel_ = nullptr;
    QListWidget* fields_ = nullptr;
    QListWidget* yList_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* delete_ = nullptr;
    QLineEdit* yTitle_ = nullptr;
    QComboBox* prefix_ = nullptr;
    QRadioButton* xAxis_ = nullptr;
    QRadioButton* yAxis_ = nullptr;
    QLineEdit* xField_ = nullptr;
    QLineEdit* xTitle_ = nullptr;
    QRadioButton* summary_ = nullptr;
    QRadioButton* detail_ = nullptr;
    QRadioButton* vertical_ = nullptr;
    QRadioButton* horizontal_ = nullptr;
    QCheckBox* pie_ = nullptr;
    QComboBox* look_ = nullptr;
    QLineEdit* heading_ = nullptr;
    QLineEdit* footing_ = nullptr;
    QRadioButton* outputs_[4] = {};
    QGroupBox* formGroup_ = nullptr;
    QLineEdit* formName_ = nullptr;
    QLineEdit* controlName_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QLineEdit* limit_ = nullptr;
};

class CGraphToolWnd : public CCommandToolWnd {
    Q_OBJECT
public:
    // A request of fewer than two lines is a new graph: its data description is asked for
    // first, and without one no window is made (Open answers false).
    CGraphToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure, const QString& application,
                  CCommentChunk* chunk, QMdiArea* area = nullptr);
    ~CGraphToolWnd() override;

    CGraphToolPage* graphPage() const { return static_cast<CGraphToolPage*>(page()); }
    QString masterFile() const { return masterFile_; }
    bool refreshing() const { return refreshing_; }

    bool IsModified() override;
    bool Save() override;
    QString GetSourceName() override { return masterFile_; }
    bool RefreshFields() override;
    bool SaveAs();

    bool onCommand(int id) override;
    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;

    // Where a new graph gets its data description (the master-file chooser of the
    // application); tests replace it; an empty function restores the chooser.
    using MasterChooser = std::function<std::optional<QString>(const QString& application)>;
    static MasterChooser setMasterChooser(MasterChooser chooser);

protected:
    CCommandToolPage* makePage() override;
    QStringList runLines() override;
    QStringList requestText() override;
    bool requestChanged() override;
    std::unique_ptr<QMenuBar> toolMenu() override;
    void gainedFocus() override;
    bool ignoreWindowClose() const override { return refreshing_; }

private:
    friend class CGraphToolPage;
    // The file's text: the owner's first line, the request's lines, the owner's last line.
    bool writeRequestFile(const QString& path);

    QString masterFile_;
    bool refreshing_ = false;
};

}  // namespace zolva::tools
