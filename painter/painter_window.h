// The report painter window: an MDI child that edits one TABLE request of a procedure, with the
// painter-wide panes it shares with every painter, its menu, Run, Save and Save As.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

#include <functional>
#include <memory>
#include <vector>

#include "painter/printer_dc.h"
#include "painter/rulers.h"
#include "platform/ui/command.h"
#include "platform/ui/mdi_child.h"
#include "shell/comment_view.h"

class QMenu;
class QMenuBar;
class QSplitter;

namespace zolva::editor {
class TWpEditPane;
}
namespace zolva::request {
class CDefineSet;
class CExprEditClient;
class CSortGroupWnd;
class CTableRequest;
}  // namespace zolva::request
namespace zolva::shell {
class CFileFieldList;
class CZolField;
}  // namespace zolva::shell

namespace zolva::painter {

class CBreakItem;
class CPainterButtonBar;
class CPainterListPane;
class CPainterPane;
class CPainterTextPane;
class CReportFramePane;
class CReportItem;
class CReportWnd;
class CTextBar;

// Painter menu commands.
namespace pcmd {
inline constexpr int kApplyStyleSheet = 101;
inline constexpr int kClose = 102;
inline constexpr int kFields = 701;
inline constexpr int kSortGroups = 703;
inline constexpr int kProcedurePane = 704;
inline constexpr int kStyleSheetPane = 705;
inline constexpr int kRuler = 706;
inline constexpr int kBoundaries = 707;
inline constexpr int kPrinterColors = 708;
inline constexpr int kMatrix = 710;
inline constexpr int kFieldsSorted = 735;
inline constexpr int kRulerMetric = 736;
inline constexpr int kComputes = 451;
inline constexpr int kRepetitions1 = 721;  // 721-723: one, two or three repetitions
inline constexpr int kRepetitions3 = 723;
inline constexpr int kZoom100 = 731;
inline constexpr int kZoom75 = 732;
inline constexpr int kZoom50 = 733;
inline constexpr int kZoom25 = 734;
inline constexpr int kCascade = 801;
inline constexpr int kTile = 802;
inline constexpr int kArrangeIcons = 803;
inline constexpr int kStyleNone = 3106;
inline constexpr int kPageNumber = 3117;
inline constexpr int kSave = 20493;
inline constexpr int kSaveAs = 20495;
inline constexpr int kRunRemote = 20814;
inline constexpr int kRun = 20893;
}  // namespace pcmd

// The File Description chooser a new request asks (dialog 10032): the chosen data description,
// or nothing when the user cancels. Set by the program at start-up.
using DataDescriptionChooser = std::function<std::optional<QString>(QWidget* parent, const QString& application)>;
DataDescriptionChooser SetFileDescriptionChooser(DataDescriptionChooser chooser);

// Shows View Matrix whatever the FOR/RECAP row painter setting (EmrOn) says.
void SetForRowPainterEnabled(bool enabled);

// The painter-wide windows, made when the first painter opens and kept until the program ends.
struct PainterSharedWindows {
    QPointer<QWidget> procedurePane;
    QPointer<QWidget> styleSheetPane;
    QPointer<CPainterButtonBar> buttonBar;
    QPointer<CPainterListPane> fieldsPane;
    QPointer<CTextBar> textBar;
    QPointer<request::CSortGroupWnd> sortGroups;
    bool sortGroupsVisible = false;
    bool procedureVisible = true;
    bool styleVisible = false;
    bool fieldsVisible = true;
};
PainterSharedWindows& SharedWindows();
// Deletes the painter-wide windows (at program exit).
void DeletePainterSharedWindows();
// The button bar and the Fields pane, made on first use.
CPainterButtonBar* PainterButtonBar();
CPainterListPane* PainterFieldsPane();
CTextBar* PainterTextBar();
// The Sort/Group Field List window, made hidden on first use under the parent.
request::CSortGroupWnd* PainterSortGroupWnd(QWidget* parent);

// The request lines of a run: as they are for a local run (mode 0); for a remote run through the
// middleware (1, between -REMOTE BEGIN and -REMOTE END) or the host link (2), without the style
// and squeeze settings and with WIDTH 320 before END.
QStringList RunRequestLines(const QStringList& request, int mode);

// A new style sheet name for a painter of that name: its base name cut or padded with '0' to
// 5 characters and a 3-digit number, the first for which no NAME.sty exists in the directory
// (SALES000, SALES001 ...; AB000000).
QString NewStyleSheetName(const QString& painterName, const QString& directory);

class CQueryWnd : public CSavedPosMDIChild, public shell::CToolComment, public ui::CommandTarget, public CRulerHost {
    Q_OBJECT
public:
    CQueryWnd(QStringList* lines, shell::CToolDocument* owner, QWidget* mainFrame, const QString& procedureName,
              const QString& applicationFile, shell::CCommentChunk* chunk);
    ~CQueryWnd() override;

    // Tool slots.
    bool Open() override;
    bool IsModified() override;
    bool CanClose() override;
    void Close() override;
    void Activate() override;
    bool Save() override;
    QString GetSourceName() override;

    void SetNewReport(bool isNew) { newRequest_ = isNew; }
    bool IsNewReport() const { return newRequest_; }
    bool IsParsed() const { return parsed_; }

    // Run (5.104); remote runs write the host-link or middleware form.
    void Run(bool remote);
    void SaveAs();
    // The painted request written as the procedure file, and the style sheet beside it unless
    // Style None; false (with a box) when the file could not be written, nothing written then.
    bool WriteProcedure(const QString& styleName, const QString& fileName);
    void SyncPaneTexts();
    void TextToLines();
    bool CommitEdits();

    bool onCommand(int id) override;
    bool onUpdateCommand(ui::CommandUpdate& update) override;
    std::unique_ptr<QMenuBar> BuildMenu();

    request::CTableRequest* request() const { return request_.get(); }
    const QString& requestText() const { return requestText_; }
    const QString& styleText() const { return styleText_; }
    const QString& savedRequestText() const { return savedRequestText_; }
    // The procedure pane's text as the user edits it.
    QString ProcedurePaneText() const;
    void SetProcedurePaneText(const QString& text);
    void SetStylePaneText(const QString& text);
    QString StylePaneText() const;
    bool headingCenter() const { return headingCenter_; }
    bool styleNone() const { return styleNone_; }
    bool printerColors() const { return printerColors_; }
    // The files a Run wrote: the procedure it ran or handed over.
    const QString& lastRunFile() const { return lastRunFile_; }
    // For the tests: the answers of the remote checks.
    void SetRemoteAnswers(int middleware, int hostLink);

    static int OpenPainterCount();
    // The window's title for a procedure: its file name without the folders; "Report Painter"
    // for a report not yet saved.
    static QString TitleFor(const QString& procedure);

    // The canvas built from the request on Open.
    CReportWnd* canvas() const { return canvas_.get(); }
    CReportFramePane* framePane() const { return framePane_; }
    shell::CFileFieldList* fieldList() const { return fields_.get(); }
    // The zoom of the layout (1/1, 3/4, 1/2 or 1/4), given to the canvas's printer context.
    void SetZoom(int numerator, int denominator);
    int zoomNumerator() const { return zoomNumerator_; }
    int zoomDenominator() const { return zoomDenominator_; }
    // 1, 2 or 3 repetitions of the layout; false when the canvas cannot show that many.
    bool SetRepetitions(int repetitions);
    // A field chosen in the Fields pane: a new column of the button bar's verb for it.
    void InsertChosenField(shell::CZolField* field, const QString& text, bool shift);
    // Makes the Properties popup that of the selected item.
    void RebuildPropertiesMenu(QMenu& menu);
    // The canvas's selected item.
    CReportItem* SelectedItem() const;

    // The rulers over the canvas: shown in inches or centimetres, one over each repetition.
    CPaneContainer* rulerPane() const { return rulerPane_; }
    bool rulerShown() const { return rulerShown_; }
    bool IsRulerMetric() const override { return rulerMetric_; }
    // The margins in inches, as the rulers' markers and Page Setup set them.
    double leftMarginInches() const { return marginLeft_; }
    double rightMarginInches() const { return marginRight_; }
    int GetRepetitions() const override;
    QRect GetRepetitionRect(int repetition) const override;
    int GetGapWidth() const override { return 0; }
    int GetZoomNumerator() const override { return zoomNumerator_; }
    int GetZoomDenominator() const override { return zoomDenominator_; }
    int GetLeftMargin() const override;
    int GetRightMargin() const override;
    int GetPageWidth() const override;
    void SetMargins(int left, int right) override;
    // The painter's field for one pasted from the clipboard: a data-description field only when
    // the report's field of that name (else alias) equals it; a computed field of the same name
    // and expression (and format, when strict), else the pasted one added to the computed fields.
    // None when a data-description field does not match.
    shell::CZolField* MatchPastedField(const shell::CZolField& pasted, bool strict);
    // The data description parsed again (its master changed): the report's columns of fields
    // it still has (by name, else alias) rebound to them, those of fields it lost deleted after
    // the question; the computed fields stay after its fields. Nothing changes when the parse
    // fails or the question is declined. True when the field list was regenerated.
    bool RegenerateFieldList();
    // Regenerates the field list whenever the report's data description is saved.
    void WatchMasterSaves();
    // Report > Computes: the report's computed fields in a modeless Define dialog (brought
    // forward when open); an accepted set is merged as MergeComputes does.
    void OpenComputes();
    bool IsComputesOpen() const;
    // The set's fields become the report's computed fields: one of a known name takes the new
    // format and expression (its columns the format), a new one gets a column appended, and the
    // columns of a computed field the set no longer has are deleted with it.
    void MergeComputes(const request::CDefineSet& set);
    // The WHEN condition of a sort field's break edited in the Define dialog; true when the
    // dialog was accepted (the condition then stored, an empty one removed).
    bool EditBreakCondition(CBreakItem& item);

protected:
    // The close box and Ctrl+F4 take the path of File > Close: asked, and handed back to the opener.
    void closeEvent(QCloseEvent* event) override;

private:
    void OnActivated(bool active);
    void WriteStyleSheetFile(const QString& besideDirectory = {});
    // The style sheet file of the name: in the application's task write path, else in the
    // directory given (the procedure's), else in the private directory of generated files.
    QString StyleSheetPath(const QString& name, const QString& besideDirectory = {}) const;
    void ReadSavedStyleText();
    // The painter-wide button bar and Fields pane docked for this painter, or put away.
    void ShowSharedWindows(bool show);
    // The painter-wide windows hidden (their visibility remembered) and the frame's own menu back.
    void PutAwaySharedWindows();
    void UpdateButtonBar();
    // The kind buttons: the kind of the next dropped field, or the selected columns' new kind.
    bool ApplyKind(int kind);
    // Shows the Sort/Group window on this painter's canvas, or hides it.
    void ShowSortGroups(bool show);
    bool CanRepeat(int repetitions) const;
    // Ruler (inches) and Ruler - Metric: shown in the unit, hidden, or switched to it.
    void ToggleRuler(bool metric);
    void UpdateRulers();

    // Report > Computes: the dialog while it is open, the set it edits and its answer.
    QPointer<QWidget> computesDialog_;
    std::unique_ptr<request::CDefineSet> computesSet_;
    std::unique_ptr<request::CExprEditClient> computesClient_;
    // Fields taken out of the field list, kept for what still points at them.
    std::vector<std::unique_ptr<shell::CZolField>> retiredFields_;

    QWidget* mainFrame_;
    QString procedureName_;
    QString applicationFile_;
    QString savedRequestText_;
    QString requestText_;
    QString savedStyleText_;
    QString styleText_;
    std::unique_ptr<shell::CFileFieldList> fields_;
    std::unique_ptr<request::CTableRequest> request_;
    QSplitter* splitter_ = nullptr;
    editor::TWpEditPane* procedurePane_ = nullptr;
    editor::TWpEditPane* stylePane_ = nullptr;
    bool newRequest_ = false;
    bool parsed_ = false;
    bool opened_ = false;
    bool active_ = false;
    bool closing_ = false;
    bool headingCenter_ = false;
    bool footingCenter_ = false;
    bool footingBottom_ = false;
    bool styleNone_ = false;
    bool printerColors_ = true;
    bool boundaries_ = true;
    int remoteMiddleware_ = -1;
    int remoteHostLink_ = -1;
    QString lastRunFile_;
    QMetaObject::Connection activation_;
    std::unique_ptr<CReportWnd> canvas_;
    CReportFramePane* framePane_ = nullptr;
    int zoomNumerator_ = 1;
    int zoomDenominator_ = 1;
    CPaneContainer* rulerPane_ = nullptr;
    bool rulerShown_ = false;
    bool rulerMetric_ = false;
    double marginLeft_ = 0.0;
    double marginRight_ = 0.0;
};

// Registers the painter with the launchers and the shell.
void RegisterPainterTools();

}  // namespace zolva::painter
