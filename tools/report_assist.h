// Report Assist: a simple TABLE request composed in one form (columns, sort fields, one across
// field, detail or summary with a prefix per column, page heading and footing, titles, record
// selection, a retrieval limit and a style sheet), run, written back, saved, or handed over to
// the report painter, which then edits the request in its place.
#pragma once

#include "tools/command_tool_frame.h"
#include "tools/report_assist_text.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace zolva::shell {
class CFieldListBox;
class CFileFieldList;
class CMaskEdit;
}  // namespace zolva::shell
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zolva::tools {

class CReportAssistWnd;

namespace assistpage {
inline constexpr unsigned Id = 25315;
inline constexpr int Detail = 25300;
inline constexpr int Summary = 25301;
inline constexpr int Fields = 25305;
inline constexpr int ColumnUp = 25310;
inline constexpr int ColumnDown = 25311;
inline constexpr int ColumnDelete = 25312;
inline constexpr int Prefix = 25313;
inline constexpr int Painter = 25316;
inline constexpr int Heading = 25317;
inline constexpr int Footing = 25318;
inline constexpr int Add = 25321;
inline constexpr int RecordSelection = 25322;
inline constexpr int SelectAll = 25324;
inline constexpr int Sorts = 25325;
inline constexpr int Run = 25326;
inline constexpr int AcrossDelete = 25329;
inline constexpr int Exit = 25331;
inline constexpr int Across = 25342;
inline constexpr int Title = 25343;
inline constexpr int Style = 25345;
inline constexpr int Columns = 25346;
inline constexpr int ColumnsRadio = 25347;
inline constexpr int SortsRadio = 25348;
inline constexpr int AcrossRadio = 25349;
inline constexpr int SortUp = 25350;
inline constexpr int SortDown = 25351;
inline constexpr int SortDelete = 25352;
inline constexpr int FieldsLabel = 25353;
inline constexpr int Limit = 25355;
// The frame's commands.
inline constexpr int RunRemoteCommand = 20814;
inline constexpr int SaveCommand = 20493;
inline constexpr int SaveAsCommand = 20495;
// The most columns and sort fields.
inline constexpr int MaxColumns = 64;
inline constexpr int MaxSorts = 32;
}  // namespace assistpage

class CReportAssistPage : public CCommandToolPage {
    Q_OBJECT
public:
    explicit CReportAssistPage(CReportAssistWnd* frame);
    ~CReportAssistPage() override;

    // The form as the controls show it now.
    AssistForm Form() const;
    // Appends the request (with the style line when withStyle) to lines.
    void WriteRequest(QStringList& lines, bool withStyle);
    // Reads the frame's lines into the page; false when the form cannot show them.
    bool ParseRequest();
    // (Re)loads the data description's fields; false, with errorText, when they cannot be.
    bool LoadFields(bool clear);
    bool RefillFields();

    QString fileName() const { return fileName_; }
    bool loadFailed() const { return loadFailed_; }
    bool parseFailed() const { return parseFailed_; }
    const QString& errorText() const { return errorText_; }
    const QString& parsedStyle() const { return parsedStyle_; }
    QStringList& whereLines() { return whereLines_; }
    shell::CFileFieldList* fields() const { return fields_.get(); }
    bool hasColumns() const { return !columns_.empty(); }

    void AddSelected();
    void Move(bool columns, int delta);
    void Delete(bool columns);

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void showForm(const AssistForm& form);
    void columnSelected();
    void sortSelected();
    void prefixChosen(int index);
    void showTitle();
    void titleEdited(const QString& text);
    void verbChosen();
    void recordSelection();
    void setChanged() { changed = true; }
    QListWidget* listOf(bool columns) const { return columns ? columnList_ : sortList_; }
    std::vector<AssistEntry>& entriesOf(bool columns) { return columns ? columns_ : sorts_; }
    void enableButtons(bool columns);

    CReportAssistWnd* assist_;
    QString fileName_;
    std::unique_ptr<shell::CFileFieldList> fields_;
    std::unique_ptr<shell::CFieldListBox> fieldBox_;
    std::unique_ptr<shell::CMaskEdit> limitMask_;
    std::vector<AssistEntry> columns_;
    std::vector<AssistEntry> sorts_;
    QString acrossTitle_;
    QStringList whereLines_;
    QString parsedStyle_;
    QString errorText_;
    bool loadFailed_ = false;
    bool parseFailed_ = false;

    QLabel* fieldsLabel_ = nullptr;
    QListWidget* fieldList_ = nullptr;
    QListWidget* columnList_ = nullptr;
    QListWidget* sortList_ = nullptr;
    QRadioButton* columnsRadio_ = nullptr;
    QRadioButton* sortsRadio_ = nullptr;
    QRadioButton* acrossRadio_ = nullptr;
    QPushButton* buttons_[2][3] = {};  // Up, Down, Delete of the columns and of the sort fields
    QLineEdit* across_ = nullptr;
    QLineEdit* title_ = nullptr;
    QRadioButton* detail_ = nullptr;
    QRadioButton* summary_ = nullptr;
    QComboBox* prefix_ = nullptr;
    QLineEdit* heading_ = nullptr;
    QLineEdit* footing_ = nullptr;
    QLineEdit* limit_ = nullptr;
    QComboBox* style_ = nullptr;
};

class CReportAssistWnd : public CCommandToolWnd {
    Q_OBJECT
public:
    // dataName names the data description of a new request (lines fewer than two).
    CReportAssistWnd(QStringList* lines, CToolDocument* owner, const QString& dataName, const QString& procedure,
                     const QString& application, CCommentChunk* chunk, QMdiArea* area = nullptr);
    ~CReportAssistWnd() override;

    CReportAssistPage* assistPage() const { return static_cast<CReportAssistPage*>(page()); }
    QString dataName() const { return dataName_; }
    bool handedOver() const { return handedOver_; }
    CShellObject* painter() const { return painter_; }
    // The assistant's own document part: what a painter that took the request over speaks to.
    CToolDocument* document() const { return document_.get(); }

    bool IsModified() override;
    void Close() override;
    void Activate() override;
    bool Save() override;
    QString GetSourceName() override;
    bool RefreshFields() override;
    bool Open() override;
    bool IsCommentChanged() override;
    bool SaveAs();
    void RunRemote();
    // Hands the request to a new report painter; false (lines as they were) when none opens.
    bool HandOver(bool writeLines = true);
    // The painter that took over is gone: the assistant goes too.
    void PainterClosed();

    bool onCommand(int id) override;
    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;
    void setVisible(bool visible) override;

protected:
    CCommandToolPage* makePage() override;
    QStringList runLines() override;
    QStringList requestText() override;
    bool requestChanged() override;
    void afterAnswer(int answer) override;
    std::unique_ptr<QMenuBar> toolMenu() override;
    bool ignoreWindowClose() const override { return refreshing_; }

private:
    friend class CReportAssistPage;
    // The owner's first line as lines, the request, and (when asked) the owner's last line.
    QStringList fileLines(bool withLast);
    bool writeFile(const QString& path);
    bool dirty();
    void destroyTool();

    QString dataName_;
    CCommentChunk* chunk_;
    std::unique_ptr<CToolDocument> document_;
    CShellObject* painter_ = nullptr;
    bool handedOver_ = false;
    bool refreshing_ = false;
    bool remote_ = false;
    bool destroying_ = false;
};

}  // namespace zolva::tools
