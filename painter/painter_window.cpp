// The report painter window: open, the shared panes, the menu and the tool slots.
#include "painter/painter_window.h"

#include "editor/edit_pane.h"
#include "painter/break_items.h"
#include "painter/button_bar.h"
#include "painter/column_items.h"
#include "painter/field_pane.h"
#include "painter/page_number_dlg.h"
#include "painter/painter_menus.h"
#include "painter/report_wnd.h"
#include "painter/rulers.h"
#include "painter/scroll_pane.h"
#include "painter/text_panes.h"
#include "painter/whole_report_item.h"
#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/message_box.h"
#include "request/define_dlg.h"
#include "request/define_field.h"
#include "request/sort_group_wnd.h"
#include "request/table_request.h"
#include "shell/field_list.h"
#include "shell/frame_services.h"
#include "shell/painter_services.h"
#include "shell/shell_object.h"
#include "shell/shell_settings.h"
#include "shell/tool_launchers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace zolva::painter {
namespace {

// The chooser is empty until SetFileDescriptionChooser gives one. Until then Open fails for a
// request that has no lines yet.
DataDescriptionChooser& chooser()
{
    static DataDescriptionChooser current;
    return current;
}

// One switch serves all painters. Either this or the EMR setting is enough for the FOR verb and
// the Matrix entry.
bool& forRowPainter()
{
    static bool enabled = false;
    return enabled;
}

// Open raises the count after a successful parse, and the destructor lowers it for painters that
// got that far.
int& openPainters()
{
    static int count = 0;
    return count;
}

// The parameter is a copy because TrimTrailingBlanks changes the string it is given.
QString Trimmed(QString text)
{
    return shell::TrimTrailingBlanks(text);
}

// Report > Page Number...: whether the report's pages are numbered.
constexpr int kPageNumberCommand = 3117;

// The commands of the Edit, Insert, Layout and item popup menus, which the selected item answers.
bool IsItemCommand(int id)
{
    // The report's own commands (output, Page Setup, Images, the global grid, Where/If, Retrieval
    // Limits, Test Data, the totals and Hold) go to the canvas as the items' do.
    return (id >= 201 && id <= 203) || (id >= 301 && id <= 310) || id == cmd::kInvisible || (id >= 452 && id <= 469) ||
           id == 473 || id == 501 || id == 502 || (id >= 602 && id <= 604) || id == 709 || (id >= 3000 && id <= 3044) ||
           (id >= 3100 && id <= 3105) || id == 3116;
}

}  // namespace

// The former chooser is returned so that a caller can put it back when it is done.
DataDescriptionChooser SetFileDescriptionChooser(DataDescriptionChooser next)
{
    DataDescriptionChooser previous = std::move(chooser());
    chooser() = std::move(next);
    return previous;
}

// The button bar reads the switch only when it is first created, so a later change does not alter
// an existing bar.
void SetForRowPainterEnabled(bool enabled)
{
    forRowPainter() = enabled;
}

PainterSharedWindows& SharedWindows()
{
    static PainterSharedWindows windows;
    return windows;
}

// Deleting a null pointer does nothing, so windows that were not created need no test.
void DeletePainterSharedWindows()
{
    PainterSharedWindows& shared = SharedWindows();
    delete shared.procedurePane.data();
    delete shared.styleSheetPane.data();
    delete shared.buttonBar.data();
    delete shared.fieldsPane.data();
    delete shared.textBar.data();
    delete shared.sortGroups.data();
}

namespace {

// The active painter of the shell, or null.
CQueryWnd* ActivePainter()
{
    QMdiArea* area = shell::shellFrame() != nullptr ? shell::shellFrame()->mdiArea() : nullptr;
    // The cast gives null when the active child is some other kind of window, so callers have only
    // one case to test.
    return area != nullptr ? dynamic_cast<CQueryWnd*>(area->activeSubWindow()) : nullptr;
}

}  // namespace

// The bar is made on first use and then shared. Whether it has the FOR button is settled at that
// moment.
CPainterButtonBar* PainterButtonBar()
{
    PainterSharedWindows& shared = SharedWindows();
    if (shared.buttonBar == nullptr) {
        const shell::CShellSettings* settings = shell::shellSettings();
        shared.buttonBar =
            new CPainterButtonBar(nullptr, forRowPainter() || (settings != nullptr && settings->GetEmrOn() != 0));
        // The bar belongs to no single painter, so the active one is looked up at each click.
        // Without an active painter the command is dropped.
        QObject::connect(shared.buttonBar, &CPainterButtonBar::commandChosen, [](int command) {
            if (CQueryWnd* painter = ActivePainter())
                painter->onCommand(command);
        });
        InstallBusyCursor(shared.buttonBar);
    }
    return shared.buttonBar;
}

CPainterListPane* PainterFieldsPane()
{
    PainterSharedWindows& shared = SharedWindows();
    if (shared.fieldsPane == nullptr) {
        shared.fieldsPane = new CPainterListPane(nullptr);
        // The signal names the painter whose fields are listed, so the field goes to that one and
        // not to whichever is active.
        QObject::connect(shared.fieldsPane, &CPainterListPane::fieldChosen,
                         [](QObject* painter, shell::CZolField* field, const QString& text, bool shift) {
                             if (auto* window = qobject_cast<CQueryWnd*>(painter))
                                 window->InsertChosenField(field, text, shift);
                         });
    }
    return shared.fieldsPane;
}

CTextBar* PainterTextBar()
{
    PainterSharedWindows& shared = SharedWindows();
    if (shared.textBar == nullptr)
        shared.textBar = new CTextBar(nullptr);
    return shared.textBar;
}

// The parent counts only in the call that creates the window; later calls return the same window
// whatever parent they pass.
request::CSortGroupWnd* PainterSortGroupWnd(QWidget* parent)
{
    PainterSharedWindows& shared = SharedWindows();
    if (shared.sortGroups == nullptr) {
        auto* window = new request::CSortGroupWnd;
        window->Create(parent);
        shared.sortGroups = window;
    }
    return shared.sortGroups;
}

// The result has eight characters, the start of the procedure's name and a number: salesreport
// gives sales000, or sales001 when sales000.sty exists. A short name is filled with zeros, so AB
// gives AB000000.
QString NewStyleSheetName(const QString& painterName, const QString& directory)
{
    // Both kinds of slash are cut off, then everything from the first dot on, so dir\a.b.zex
    // leaves a.
    QString base =
        painterName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1).section(QLatin1Char('.'), 0, 0);
    if (base.isEmpty())
        base = QStringLiteral("ZOLSHELL");
    const QDir where(directory.isEmpty() ? QDir::currentPath() : directory);
    for (int number = 0;; ++number) {
        const QString digits = QString::number(number).rightJustified(3, QLatin1Char('0'));
        // The number takes the room it needs. From 1000 on it has four digits and the name keeps
        // four characters, as in sale1000, so the length stays eight.
        const int keep = 8 - static_cast<int>(digits.size());
        const QString name = base.left(keep).leftJustified(keep, QLatin1Char('0')) + digits;
        if (!QFileInfo::exists(where.filePath(name + QStringLiteral(".sty"))))
            return name;
    }
}

QString CQueryWnd::TitleFor(const QString& procedure)
{
    const QString name = QFileInfo(procedure).fileName();
    return name.isEmpty() ? QStringLiteral("Report Painter") : name;
}

int CQueryWnd::OpenPainterCount()
{
    return openPainters();
}

// Nothing is parsed or shown here. Open does that and may fail, and the destructor has to cope
// with a painter that was never opened.
CQueryWnd::CQueryWnd(QStringList* lines, shell::CToolDocument* owner, QWidget* mainFrame, const QString& procedureName,
                     const QString& applicationFile, shell::CCommentChunk* chunk)
    : shell::CToolComment(lines, owner, chunk),
      mainFrame_(mainFrame),
      procedureName_(procedureName),
      applicationFile_(applicationFile),
      fields_(std::make_unique<shell::CFileFieldList>())
{
    SetHelpContext(0x4E000000);
    // Close releases the window through deleteLater, so Qt must not also delete it on closing.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CQueryWnd::~CQueryWnd()
{
    // The Computes dialog works on a set the painter holds.
    delete computesDialog_.data();
    // A painter whose Open failed before counting itself must not lower the count.
    if (opened_)
        --openPainters();
    disconnect(activation_);
    // The fields pane outlives the painter and would otherwise keep a pointer to it.
    if (CPainterListPane* pane = SharedWindows().fieldsPane)
        pane->ForgetPainter(this);
    // The canvas's items refer to the request: they go first.
    canvas_.reset();
}

// The request is parsed, then the canvas is built on it, then the panes, and last the window is
// placed. The starting texts are taken only after the canvas exists, because they are written from
// it. A false result means the chooser was missing or cancelled, or the parse failed.
bool CQueryWnd::Open()
{
    QStringList* requestLines = lines();
    // The smallest request has two lines, TABLE FILE and END, so anything shorter is a new report
    // even if the caller did not say so.
    newRequest_ = newRequest_ || requestLines->size() < 2;
    if (requestLines->size() < 2) {
        if (!chooser())
            return false;
        const std::optional<QString> chosen = chooser()(mainFrame_, applicationFile_);
        // No value and an empty name both count as a cancelled choice, and the lines are left as
        // they were.
        if (!chosen || chosen->isEmpty())
            return false;
        *requestLines = {QStringLiteral("TABLE FILE ") + *chosen, QStringLiteral("END")};
    }
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        request_ = std::make_unique<request::CTableRequest>(*requestLines, fields_.get());
        parsed_ = request_->ParseTableRequest() != 0;
        QApplication::restoreOverrideCursor();
    }
    // The failed request stays in place with parsed_ false, which IsModified and CanClose test
    // before they use the canvas texts.
    if (!parsed_)
        return false;
    ++openPainters();
    opened_ = true;
    WatchMasterSaves();
    // The three page settings are copied once; the menu commands then toggle these members.
    headingCenter_ = request_->IsHeadingCenter();
    footingCenter_ = request_->IsFootingCenter();
    footingBottom_ = request_->IsFootingBottom();
    // The canvas keeps working on this request object, so the request must live longer than the
    // canvas.
    canvas_ = std::make_unique<CReportWnd>(request_.get());
    // The flag is set before the canvas is built, so it already holds during the build.
    canvas_->newReport = newRequest_;
    canvas_->BuildCanvasFromRequest();
    canvas_->FlushRecalc();
    // The Delete key on the canvas posts Delete Object, which takes the window's command path.
    connect(canvas_.get(), &CReportWnd::commandPosted, this, [this](int command) {
        onCommand(command);
        SyncPaneTexts();
    });
    // The buttons follow the selection, the procedure pane the request, whatever the user did.
    connect(canvas_.get(), &CReportWnd::userActed, this, [this] {
        UpdateButtonBar();
        SyncPaneTexts();
    });

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Vertical, body);
    framePane_ = new CReportFramePane(splitter_);
    // The request and style sheet texts are written from the canvas; the panes only show them.
    procedurePane_ = new CPainterTextPane2(splitter_, QRect(0, 0, 400, 160));
    procedurePane_->setObjectName(QStringLiteral("ProcedurePane"));
    procedurePane_->EnableCaret(false);
    stylePane_ = new CPainterTextPane(splitter_, QRect(0, 0, 400, 120));
    stylePane_->setObjectName(QStringLiteral("StyleSheetPane"));
    stylePane_->setWindowTitle(QStringLiteral("Style Sheet"));
    InstallBusyCursor(procedurePane_);
    InstallBusyCursor(stylePane_);
    // The unique_ptr stays the owner. The destructor resets it in its body, before the base class
    // destroys the child widgets, so the canvas is deleted once.
    framePane_->SetCanvas(canvas_.get());
    // The rulers stand in a row of their own above the canvas and follow its horizontal scroll.
    auto* canvasArea = new QWidget(splitter_);
    auto* canvasLayout = new QVBoxLayout(canvasArea);
    canvasLayout->setContentsMargins(0, 0, 0, 0);
    canvasLayout->setSpacing(0);
    // The ruler row starts hidden and appears only through UpdateRulers.
    rulerPane_ = new CPaneContainer(canvasArea, this);
    rulerPane_->setObjectName(QStringLiteral("RulerPane"));
    rulerPane_->hide();
    canvasLayout->addWidget(rulerPane_);
    // The frame was created directly in the splitter. It moves under the ruler row here, so that
    // both form one splitter part.
    framePane_->setParent(canvasArea);
    canvasLayout->addWidget(framePane_, 1);
    connect(framePane_->horizontalScrollBar(), &QScrollBar::valueChanged, rulerPane_,
            [this] { rulerPane_->LayoutRulers(); });
    // Adding a widget that a QSplitter already holds moves it to the end, so these three calls fix
    // the order as canvas, procedure, style sheet. The stretch factor below relies on the canvas
    // area being part 0.
    splitter_->addWidget(canvasArea);
    splitter_->addWidget(procedurePane_);
    splitter_->addWidget(stylePane_);
    splitter_->setStretchFactor(0, 3);
    layout->addWidget(splitter_);
    setWidget(body);
    PainterSharedWindows& shared = SharedWindows();
    // Only the first painter's panes are entered here. Each painter has panes of its own, but all
    // follow the shared visibility flags.
    if (shared.procedurePane == nullptr) {
        shared.procedurePane = procedurePane_;
        shared.styleSheetPane = stylePane_;
    }
    procedurePane_->setVisible(shared.procedureVisible);
    stylePane_->setVisible(shared.styleVisible);

    // The starting text is what the canvas writes, not the lines that were read. A mere difference
    // in the layout of the source therefore does not count as a change.
    canvas_->WriteTableRequest(requestText_);
    savedRequestText_ = requestText_;
    SetProcedurePaneText(requestText_);
    ReadSavedStyleText();
    styleText_ = savedStyleText_;
    SetStylePaneText(styleText_);

    QMdiArea* area = shell::shellFrame() != nullptr ? shell::shellFrame()->mdiArea() : nullptr;
    if (area != nullptr) {
        // The connection is kept so that Close can cut it before the window is removed from the
        // area.
        activation_ = connect(area, &QMdiArea::subWindowActivated, this, [this, area](QMdiSubWindow* window) {
            // None while another top-level window (a dialog) has the keys: the painter stays the
            // current child, and the area does not report it again when the frame gets them back.
            if (window == nullptr && area->currentSubWindow() == this && isVisible() && !isMinimized())
                return;
            // A report of a window that is no longer the active one (an activation handed on
            // while it was being told) changes nothing: the newer report has been given.
            if (window != area->activeSubWindow())
                return;
            OnActivated(window == this);
        });
    }
    const QString title = TitleFor(procedureName_);
    if (area != nullptr) {
        // A useful size: most of the MDI area the painter's shared bars leave, as much as fits.
        ShowSharedWindows(true);
        // The area is measured only after the bars are docked, since they take room from it.
        const QSize room = area->viewport()->size();
        // With room for 1000 by 700 the window gets 900 by 630. With 600 by 400 the lower limits
        // of 640 and 480 are themselves cut to the room, so it gets all of it.
        const QSize size(std::max(std::min(640, room.width()), room.width() * 9 / 10),
                         std::max(std::min(480, room.height()), room.height() * 9 / 10));
        Create(title, QRect(QPoint(0, 0), size), area, false);
    } else {
        resize(800, 600);
    }
    setWindowTitle(title);
    return true;
}

// Without a name, or without a readable file, the saved text is empty. It is stored trimmed, in
// the form IsModified compares with.
void CQueryWnd::ReadSavedStyleText()
{
    savedStyleText_.clear();
    QFile file(StyleSheetPath(request_->GetName()));
    // Latin-1 turns each byte into one character, so reading cannot fail on an odd byte.
    if (!request_->GetName().isEmpty() && file.open(QIODevice::ReadOnly))
        savedStyleText_ = Trimmed(QString::fromLatin1(file.readAll()));
}

// The first directory found wins: the application's write path, then besideDirectory, then the
// directory of an absolute procedure name, and last the temporary directory. A sheet saved beside
// a procedure therefore still goes to the application's path when there is one.
QString CQueryWnd::StyleSheetPath(const QString& name, const QString& besideDirectory) const
{
    QString directory;
    if (!applicationFile_.isEmpty()) {
        engineif::CZOLAPP application(applicationFile_, 1);
        application.GETTASKWRITEPATH(directory);
    }
    if (directory.isEmpty())
        directory = besideDirectory;
    if (directory.isEmpty() && QFileInfo(procedureName_).isAbsolute())
        directory = QFileInfo(procedureName_).absolutePath();
    const QString file = name + QStringLiteral(".sty");
    if (directory.isEmpty())
        return engineif::CDOSENV().PREPENDTEMPDIRPATH(file);
    return QDir(directory).filePath(file);
}

QString CQueryWnd::ProcedurePaneText() const
{
    QString text;
    if (procedurePane_ != nullptr)
        procedurePane_->GetText(text);
    return text;
}

void CQueryWnd::SetProcedurePaneText(const QString& text)
{
    if (procedurePane_ != nullptr)
        procedurePane_->SetText(text, true);
}

QString CQueryWnd::StylePaneText() const
{
    QString text;
    if (stylePane_ != nullptr)
        stylePane_->GetText(text);
    return text;
}

void CQueryWnd::SetStylePaneText(const QString& text)
{
    if (stylePane_ != nullptr)
        stylePane_->SetText(text, true);
}

// The two texts flow in opposite directions. The request goes from the canvas to its pane, so text
// put into that pane by other means is replaced at the next change, while the style text is read
// from its pane.
void CQueryWnd::SyncPaneTexts()
{
    if (canvas_ != nullptr) {
        // Pending layout work is finished first, so that the text describes the canvas as it now
        // is.
        canvas_->FlushRecalc();
        QString written;
        canvas_->WriteTableRequest(written);
        // The pane is loaded again only when the text differs, since this runs after each user
        // action.
        if (written != requestText_) {
            requestText_ = written;
            SetProcedurePaneText(requestText_);
        }
    }
    if (stylePane_ != nullptr)
        styleText_ = StylePaneText();
}

// The owner's lines are replaced by the current request text. Runs of line ends count as one, so
// blank lines are not passed on.
void CQueryWnd::TextToLines()
{
    SyncPaneTexts();
    QStringList pieces;
    for (const QString& piece : requestText_.split(QRegularExpression(QStringLiteral("[\r\n]+"))))
        if (!piece.isEmpty())
            pieces << piece;
    *lines() = pieces;
}

bool CQueryWnd::CommitEdits()
{
    return true;
}

bool CQueryWnd::IsModified()
{
    // A new request counts as changed until Save or SaveAs clears the flag, even if the user did
    // nothing.
    if (newRequest_)
        return true;
    if (!parsed_)
        return false;
    // The comparison below needs the current canvas and style pane, not the texts of the last
    // synchronisation.
    SyncPaneTexts();
    // An empty style name alone is no change: the texts decide.
    if (owner() != nullptr && owner()->ForceChanged())
        return true;
    return Trimmed(requestText_) != Trimmed(savedRequestText_) || Trimmed(styleText_) != savedStyleText_;
}

// True lets the window close. On the way the owner's lines are brought to their final state:
// filled with the request after Yes, or emptied when a new request is given up.
bool CQueryWnd::CanClose()
{
    // A request that did not parse has nothing to ask about, but the starting lines of a new one
    // are removed.
    if (!parsed_) {
        if (newRequest_)
            lines()->clear();
        return true;
    }
    if (!IsModified())
        return true;
    // Without an owner nobody can ask, so the answer counts as No and the changes are dropped.
    const int answer = owner() != nullptr
                           ? owner()->Confirm(shell::toolkind::ReportPainter, this, this, ui::MB_YESNOCANCEL)
                           : ui::IDNO;
    // Yes hands the request to the owner through the lines and writes the style sheet; no
    // procedure file is written here.
    if (answer == ui::IDYES) {
        if (!CommitEdits())
            return CanClose();
        if (!styleNone_)
            WriteStyleSheetFile();
        TextToLines();
        return true;
    }
    if (answer == ui::IDNO) {
        if (newRequest_)
            lines()->clear();
        return true;
    }
    // After Cancel the painter comes to the front again, so the user sees which window stayed
    // open.
    Activate();
    return false;
}

void CQueryWnd::closeEvent(QCloseEvent* event)
{
    // The window goes through Close (or stays); the event itself never hides it.
    event->ignore();
    // The question box or the closing itself can bring another close event, which must not start a
    // second round.
    if (closing_)
        return;
    closing_ = true;
    if (CanClose())
        Close();
    // The object still exists after Close, because its deletion is put off to the event loop.
    closing_ = false;
}

// The order matters: the owner may refuse first, then the shared bars are put away, the window
// leaves the area, the owner is told, and the object is released last. CanClose is not asked here;
// callers do that before.
void CQueryWnd::Close()
{
    if (owner() != nullptr && !owner()->ToolClosing(this))
        return;
    shell::CToolDocument* host = owner();
    // The shared windows are put away while the panes are still shown, because their visibility is
    // recorded for the next painter.
    if (active_) {
        // The painter's bars and menu go with it; a painter activated next brings them back.
        active_ = false;
        ActivateComments(false, nullptr);
        PutAwaySharedWindows();
    }
    // Hiding and removing the window changes the active child, and that report must not reach a
    // painter that is going away.
    disconnect(activation_);
    hide();
    if (mdiArea() != nullptr)
        mdiArea()->removeSubWindow(this);
    if (host != nullptr)
        host->ToolClosed(this);
    // Close can run inside this window's own event or menu command, so the object must survive
    // until that call has returned.
    deleteLater();
}

void CQueryWnd::Activate()
{
    if (mdiArea() != nullptr)
        mdiArea()->setActiveSubWindow(this);
}

QString CQueryWnd::GetSourceName()
{
    return request_ != nullptr ? request_->GetFileName() : QString();
}

void CQueryWnd::OnActivated(bool active)
{
    // The area can report the same state more than once, and only a real change does any work.
    if (active == active_)
        return;
    active_ = active;
    ActivateComments(active, active ? static_cast<QWidget*>(this) : nullptr);
    if (shell::shellFrame() == nullptr)
        return;
    if (active) {
        // The menu is built anew at each activation, so its entries match what the owner and the
        // settings allow at that time.
        shell::shellFrame()->SetToolMenu(BuildMenu(), 8);
        ShowSharedWindows(true);
        ShowSortGroups(SharedWindows().sortGroupsVisible);
        ActivateHelpContext();
        return;
    }
    // Style text typed so far is taken over before another window becomes active.
    SyncPaneTexts();
    // When the next window is also a painter, the bars stay docked and that painter fills them for
    // itself. They are put away only for another kind of window or for none.
    QMdiSubWindow* next = mdiArea() != nullptr ? mdiArea()->activeSubWindow() : nullptr;
    if (dynamic_cast<CQueryWnd*>(next) == nullptr)
        PutAwaySharedWindows();
}

void CQueryWnd::PutAwaySharedWindows()
{
    PainterSharedWindows& shared = SharedWindows();
    // The visibility is read before anything is hidden, so the next painter opens the same panes.
    shared.procedureVisible = procedurePane_ != nullptr && procedurePane_->isVisible();
    shared.styleVisible = stylePane_ != nullptr && stylePane_->isVisible();
    shared.sortGroupsVisible = shared.sortGroups != nullptr && shared.sortGroups->isVisible();
    // The canvas lets go of the sort group window first, so that the hidden window is free for
    // another painter.
    if (canvas_ != nullptr)
        canvas_->SortGroupList().AttachWindow(nullptr);
    if (shared.sortGroups != nullptr)
        shared.sortGroups->hide();
    ShowSharedWindows(false);
    if (shell::shellFrame() != nullptr)
        shell::shellFrame()->InstallShellMenu();
}

std::unique_ptr<QMenuBar> CQueryWnd::BuildMenu()
{
    auto bar = std::make_unique<QMenuBar>();
    const auto add = &ui::addCommandItems;
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    add(file, {{pcmd::kApplyStyleSheet, "&Apply Style Sheet..."},
               {457, "&Page Setup..."},
               {0, nullptr},
               {pcmd::kRun, "R&un"},
               {pcmd::kRunRemote, "Run Re&mote"},
               {0, nullptr},
               {pcmd::kClose, "&Close"}});
    const bool canSave = owner() != nullptr && owner()->CanGetToolFileName();
    const bool canSaveAs = owner() != nullptr && owner()->CanPromptFileName();
    // The separator is added only when at least one save entry follows it.
    if (canSave || canSaveAs)
        file->addSeparator();
    if (canSave)
        file->addAction(ui::commandAction(pcmd::kSave, engineif::GETRESSTRING(20831), file));
    if (canSaveAs)
        file->addAction(ui::commandAction(pcmd::kSaveAs, engineif::GETRESSTRING(20832), file));
    add(bar->addMenu(QStringLiteral("&Edit")),
        {{201, "Cu&t"}, {202, "&Copy"}, {203, "&Paste"}, {0, nullptr}, {3000, "&Delete Object"}});
    add(bar->addMenu(QStringLiteral("&Insert")), {{301, "Sub&heading"},
                                                  {302, "Sub&footing"},
                                                  {303, "Sub&total"},
                                                  {304, "&Recompute"},
                                                  {305, "Sub&-total (Subtotal outer sort fields also)"},
                                                  {306, "Su&mmarize (Recompute outer sort fields also)"},
                                                  {307, "Re&cap"},
                                                  {0, nullptr},
                                                  {308, "&Under-line"},
                                                  {309, "&Skip-line"},
                                                  {310, "&Page-break"},
                                                  {0, nullptr},
                                                  {451, "&Computes..."}});
    QMenu* properties = bar->addMenu(QStringLiteral("&Properties"));
    // The popup of the selected item, built afresh each time; its entries carry their ids as data.
    connect(properties, &QMenu::aboutToShow, this, [this, properties] { RebuildPropertiesMenu(*properties); });
    // A QMenu also reports the actions of its submenus here. Entries made by BuildPopupMenu carry
    // only their data and are sent on from here; those with a command id of their own are left out
    // so that they do not run twice.
    connect(properties, &QMenu::triggered, this, [this](QAction* action) {
        if (ui::commandIdOf(action) == 0 && action->data().toInt() > 0)
            onCommand(action->data().toInt());
    });
    // These fixed entries show as long as no item is selected, because RebuildPropertiesMenu then
    // leaves the menu as it is.
    add(properties->addMenu(QStringLiteral("&Fonts")),
        {{3001, "&Data && Title..."}, {3002, "D&ata Only..."}, {3003, "&Title Only..."}});
    add(properties->addMenu(QStringLiteral("&Grid")),
        {{458, "&Data && Title..."}, {460, "D&ata Only..."}, {459, "&Title Only..."}});
    add(properties->addMenu(QStringLiteral("&Background Color")),
        {{464, "&Data && Title..."}, {466, "D&ata Only..."}, {465, "&Title Only..."}});
    add(properties, {{0, nullptr}, {3116, "Default &Fonts"}, {401, "&Invisible"}});
    add(bar->addMenu(QStringLiteral("&Report")), {{3014, "Show &Row Totals"},
                                                  {3015, "Show Column Totals &Always"},
                                                  {3017, "Show Column Totals &Never"},
                                                  {0, nullptr},
                                                  {3045, "&Heading Center"},
                                                  {3046, "F&ooting Center"},
                                                  {3047, "Footing &Bottom"},
                                                  {3117, "Page N&umber..."},
                                                  {3106, "S&tyle None"},
                                                  {0, nullptr},
                                                  {473, "&Global..."},
                                                  {452, "Output to &Printer"},
                                                  {453, "Output to &Screen"},
                                                  {454, "Output to &Winform..."},
                                                  {455, "&Images..."},
                                                  {3018, "&Hold File..."}});
    add(bar->addMenu(QStringLiteral("Record &Selection")), {{501, "&Where / If..."}, {502, "&Retrieval Limits..."}});
    add(bar->addMenu(QStringLiteral("&Layout")), {{602, "&Default Field Placement"},
                                                  {603, "&Custom Field Placement"},
                                                  {604, "&Reset Custom Field Placement to Default"}});
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    add(view, {{pcmd::kFields, "&Fields"},
               {pcmd::kFieldsSorted, "F&ields - Sorted"},
               {pcmd::kSortGroups, "Sort &Groups"},
               {pcmd::kProcedurePane, "Zole&xec"},
               {pcmd::kStyleSheetPane, "St&yle Sheet"},
               {0, nullptr},
               {706, "&Ruler"},
               {736, "R&uler - Metric"},
               {pcmd::kBoundaries, "&Boundaries"},
               {pcmd::kPrinterColors, "&Show Printer Colors"},
               {709, "&Test Data"}});
    const shell::CShellSettings* settings = shell::shellSettings();
    if (forRowPainter() || (settings != nullptr && settings->GetEmrOn() != 0))
        add(view, {{pcmd::kMatrix, "&Matrix"}});
    add(view->addMenu(QStringLiteral("Re&petitions")), {{721, "&1"}, {722, "&2"}, {723, "&3"}});
    add(view->addMenu(QStringLiteral("Si&ze")), {{731, "&100%"}, {732, "&75%"}, {733, "&50%"}, {734, "&25%"}});
    add(bar->addMenu(QStringLiteral("&Window")), {{801, "&Cascade"}, {802, "&Tile"}, {803, "&Arrange Icons"}});
    // Contents is the frame's help command: the topic of the painter, as F1 shows it.
    add(bar->addMenu(QStringLiteral("&Help")), {{17005, "&Contents"}});
    // The text bar shows the help text of the entry under the mouse.
    CTextBar* text = PainterTextBar();
    // The search includes nested menus and comes last, when all the menus above exist.
    for (QMenu* menu : bar->findChildren<QMenu*>())
        text->FollowMenu(menu);
    return bar;
}

// The window's own commands come first, then the ranges for repetitions and rulers, then the break
// condition and the verbs, and what is left goes to the selected item. False tells the caller that
// the command was not handled.
bool CQueryWnd::onCommand(int id)
{
    switch (id) {
        case pcmd::kClose:
            if (CanClose())
                Close();
            return true;
        case pcmd::kSave:
            Save();
            return true;
        case pcmd::kSaveAs:
            SaveAs();
            return true;
        case pcmd::kRun:
            Run(false);
            return true;
        case pcmd::kRunRemote:
            Run(true);
            return true;
        case 3045:
            headingCenter_ = !headingCenter_;
            return true;
        case 3046:
            footingCenter_ = !footingCenter_;
            return true;
        case 3047:
            footingBottom_ = !footingBottom_;
            return true;
        case pcmd::kStyleNone:
            styleNone_ = !styleNone_;
            return true;
        case kPageNumberCommand:
            if (canvas_ != nullptr) {
                // The dialog works on a copy, so cancelling leaves the canvas unchanged.
                std::int16_t choice = canvas_->pageNumberSetting;
                CPageNumberDlg dialog(this, &choice);
                if (dialog.DoModal() == ui::IDOK) {
                    canvas_->pageNumberSetting = choice;
                    SyncPaneTexts();
                }
            }
            return true;
        case pcmd::kProcedurePane:
            procedurePane_->setVisible(!procedurePane_->isVisible());
            SharedWindows().procedureVisible = procedurePane_->isVisible();
            return true;
        case pcmd::kStyleSheetPane:
            stylePane_->setVisible(!stylePane_->isVisible());
            SharedWindows().styleVisible = stylePane_->isVisible();
            return true;
        case pcmd::kBoundaries:
            boundaries_ = !boundaries_;
            return true;
        case pcmd::kPrinterColors:
            printerColors_ = !printerColors_;
            return true;
        case pcmd::kZoom100:
            SetZoom(1, 1);
            return true;
        case pcmd::kZoom75:
            SetZoom(3, 4);
            return true;
        case pcmd::kZoom50:
            SetZoom(1, 2);
            return true;
        case pcmd::kZoom25:
            SetZoom(1, 4);
            return true;
        case pcmd::kCascade:
            if (mdiArea() != nullptr)
                mdiArea()->cascadeSubWindows();
            return true;
        case pcmd::kTile:
            if (mdiArea() != nullptr)
                mdiArea()->tileSubWindows();
            return true;
        case pcmd::kArrangeIcons:
            return true;
        case pcmd::kComputes:
            OpenComputes();
            return true;
        case pcmd::kSortGroups: {
            // Shown for another painter, it comes over to this one.
            const request::CSortGroupWnd* window = SharedWindows().sortGroups;
            // The window counts as shown here only if it lists this canvas's sort groups.
            // Otherwise the command brings it over instead of hiding it.
            const bool shownHere = window != nullptr && window->isVisible() && canvas_ != nullptr &&
                                   window->GetPeer() == &canvas_->SortGroupList();
            ShowSortGroups(!shownHere);
            return true;
        }
        case pcmd::kFields:
        // Both entries toggle the same flag, as there is one fields pane. The order of the fields
        // is a setting that is not changed here.
        case pcmd::kFieldsSorted: {
            bool& visible = SharedWindows().fieldsVisible;
            visible = !visible;
            // The active painter goes through the frame, which docks or undocks the pane. Without
            // that, only the pane itself is shown or hidden.
            if (active_ && shell::shellFrame() != nullptr)
                ShowSharedWindows(true);
            else
                PainterFieldsPane()->setVisible(visible);
            return true;
        }
        default:
            break;
    }
    if (id >= pcmd::kRepetitions1 && id <= pcmd::kRepetitions3) {
        // The distance from the first id plus one is the number wanted, so the second entry asks
        // for two.
        SetRepetitions(id - pcmd::kRepetitions1 + 1);
        UpdateRulers();
        return true;
    }
    if (id == pcmd::kRuler || id == pcmd::kRulerMetric) {
        ToggleRuler(id == pcmd::kRulerMetric);
        return true;
    }
    // What the window does not handle goes to the canvas's command item: the selection, or the
    // whole report. The verb buttons send the verb of the latched one.
    if (id == cmd::kWhen) {
        // For an item that is not a break, the command falls through to SendCommand below, because
        // 3008 is also an item command.
        if (auto* item = canvas_ != nullptr ? dynamic_cast<CBreakItem*>(canvas_->CommandItem()) : nullptr) {
            EditBreakCondition(*item);
            return true;
        }
    }
    // The five verb ids follow one another, so their distance from PRINT is the kind, 0 to 4. The
    // plain verb command takes the latched kind, or PRINT when no bar exists.
    if (canvas_ != nullptr && (id == barcmd::kVerb || (id >= barcmd::kVerbPrint && id <= barcmd::kVerbPrint + 4))) {
        int kind = id - barcmd::kVerbPrint;
        if (id == barcmd::kVerb)
            kind = SharedWindows().buttonBar != nullptr ? SharedWindows().buttonBar->GetVerbIndex() : 0;
        return ApplyKind(kind);
    }
    if (canvas_ != nullptr && IsItemCommand(id)) {
        // The canvas is asked to lay itself out again even if the item did not handle the command;
        // only the result tells the difference.
        const int handled = canvas_->SendCommand(id);
        canvas_->RequestRecalc();
        UpdateButtonBar();
        return handled != 0;
    }
    return false;
}

namespace {

// Takes the Define dialog's result: the WHEN expression of an accepted set.
class WhenResult : public request::CExprEditClient {
public:
    void Done(int status, request::CDefineSet* set) override
    {
        // Acceptance needs the status, a set and its field list together, so the code below can
        // use the list without testing it.
        accepted = status == request::exprstatus::Accepted && set != nullptr && set->GetFieldList() != nullptr;
        if (!accepted)
            return;
        const request::CDefineField* field = set->GetFieldList()->GetField(0);
        // The text is copied out, so it does not depend on the set after the dialog has finished.
        expression = field != nullptr ? field->GetExpression() : QString();
    }
    bool accepted = false;
    QString expression;
};

// The expression of a stored condition: without its WHEN word and its final ";".
QString WhenExpressionOf(QString condition)
{
    // "WHEN SALES GT 100;" becomes "SALES GT 100". The word is removed only when a blank follows
    // it, so a name that merely begins with WHEN stays whole, and only one semicolon is taken.
    condition = condition.trimmed();
    if (condition.startsWith(QLatin1String("WHEN "), Qt::CaseInsensitive))
        condition = condition.mid(5).trimmed();
    if (condition.endsWith(QLatin1Char(';')))
        condition.chop(1);
    return condition;
}

}  // namespace

// The condition is edited as one unnamed field in a set made for this dialog. The result goes back
// to the item only on acceptance, and false means that the item was not touched.
bool CQueryWnd::EditBreakCondition(CBreakItem& item)
{
    request::CDefineSet set;
    set.SetMode(request::definemode::When);
    set.SetFileName(canvas_->DataDescriptionName());
    auto* list = new request::CDefineFieldList;
    // The expression goes in without its WHEN and semicolon, and the field's two name arguments
    // stay empty.
    list->AddTail(new request::CDefineField(QString(), QString(), WhenExpressionOf(item.conditionText())));
    set.SetFieldList(list);
    WhenResult result;
    // The dialog answers through the client and releases itself.
    auto* dialog = new request::CDefineDlg(this, &set, SharedWindows().fieldsPane, nullptr, &result, 0, 0, 0, 0);
    dialog->DoModal();
    if (!result.accepted)
        return false;
    item.OnWhenEdited(0, &result.expression);
    canvas_->RequestRecalc();
    SyncPaneTexts();
    return true;
}

// This finds the report's own field that stands for a pasted one. A data field must already exist
// and gives null otherwise, whereas a computed field that is not found is added as a copy.
shell::CZolField* CQueryWnd::MatchPastedField(const shell::CZolField& pasted, bool strict)
{
    shell::CZolFieldList* list = fields_->fields();
    if (list == nullptr)
        return nullptr;
    if (pasted.GetKind() == 0) {
        // A data-description field by name, else by alias, used only when it is the same field.
        for (const bool byAlias : {false, true}) {
            // This list counts from 1, so the last index is the count itself.
            for (int i = 1; i <= list->GetCount(); ++i) {
                shell::CZolField* field = list->GetField(i);
                if (field == nullptr || field->GetKind() != 0)
                    continue;
                const QString& key = byAlias ? field->GetAliasString() : field->GetName();
                const QString& wanted = byAlias ? pasted.GetAliasString() : pasted.GetName();
                // The first match of the name decides. If that field differs from the pasted one
                // the result is null, and the alias is not tried.
                if (!wanted.isEmpty() && key == wanted)
                    return *field == pasted ? field : nullptr;
            }
        }
        // A data field cannot be added, since it has to come from the report's own data
        // description.
        return nullptr;
    }
    // This remembers a field with the same name and expression but another format. It serves only
    // if no exact match turns up and strict is false.
    shell::CZolField* sameExpression = nullptr;
    for (int i = 1; i <= list->GetCount(); ++i) {
        shell::CZolField* field = list->GetField(i);
        if (field == nullptr || field->GetKind() == 0 || field->GetName() != pasted.GetName() ||
            field->GetExpressionString() != pasted.GetExpressionString())
            continue;
        if (field->GetFormat() == pasted.GetFormat())
            return field;
        sameExpression = field;
    }
    if (sameExpression != nullptr && !strict)
        return sameExpression;
    // A computed field the report does not have yet joins its computed fields.
    auto* added = new shell::CZolField(pasted);
    list->AddTail(added);
    // The pane is refreshed only while it lists this painter; otherwise it would switch to the
    // fields of a painter the user is not looking at.
    if (CPainterListPane* pane = SharedWindows().fieldsPane; pane != nullptr && pane->shownPainter() == this)
        pane->ShowFields(this, fields_.get());
    return added;
}

CReportItem* CQueryWnd::SelectedItem() const
{
    return canvas_ != nullptr ? canvas_->CurrentItem() : nullptr;
}

void CQueryWnd::SetZoom(int numerator, int denominator)
{
    // GetPageWidth divides by the numerator, so zero must not be stored.
    if (numerator <= 0 || denominator <= 0)
        return;
    zoomNumerator_ = numerator;
    zoomDenominator_ = denominator;
    // The canvas measures its items again at the new zoom and lays itself out.
    if (canvas_ != nullptr)
        canvas_->SetZoom(numerator, denominator);
    if (rulerPane_ != nullptr) {
        rulerPane_->SetZoom(numerator, denominator);
        UpdateRulers();
    }
}

void CQueryWnd::ToggleRuler(bool metric)
{
    // Choosing the unit already shown hides the ruler. Choosing the other one switches the unit
    // and keeps it visible, so going from inches to metric takes one command.
    if (rulerShown_ && rulerMetric_ == metric)
        rulerShown_ = false;
    else
        rulerShown_ = true;
    rulerMetric_ = metric;
    UpdateRulers();
}

void CQueryWnd::UpdateRulers()
{
    if (rulerPane_ == nullptr)
        return;
    rulerPane_->setVisible(rulerShown_);
    if (!rulerShown_)
        return;
    rulerPane_->UpdateRulers();
    // The height the rulers gave the row is fixed, so that the layout does not stretch or squeeze
    // it. It is at least 1.
    rulerPane_->setFixedHeight(std::max(1, rulerPane_->height()));
}

int CQueryWnd::GetRepetitions() const
{
    return canvas_ != nullptr ? canvas_->GetRepetitions() : 1;
}

// Repetitions count from 1. On a canvas 900 wide with three of them, scrolled by 50, the second
// starts at 300 - 50 = 250 and is 300 wide.
QRect CQueryWnd::GetRepetitionRect(int repetition) const
{
    // The canvas shows its repetitions side by side; the rulers' row follows its scroll.
    const int count = std::max(1, GetRepetitions());
    const int width = canvas_ != nullptr ? canvas_->width() : 0;
    const int offset = framePane_ != nullptr ? framePane_->scrollX() : 0;
    const int each = width / count;
    return {(repetition - 1) * each - offset, 0, each, canvas_ != nullptr ? canvas_->height() : 0};
}

// The zoom is undone by multiplying with its denominator: at 3/4 a shown width of 300 gives 300 *
// 4 / 3 = 400.
int CQueryWnd::GetPageWidth() const
{
    // One repetition's width at zoom 1/1.
    return MulDiv(GetRepetitionRect(1).width(), zoomDenominator_, zoomNumerator_);
}

// Margins are kept in inches and turned into pixels on demand. Adding 0.5 before the cast rounds
// to the nearest: 0.26 inch at 96 dpi is 24.96 and gives 25.
int CQueryWnd::GetLeftMargin() const
{
    const int dpi = canvas_ != nullptr ? canvas_->GetPrinterDC().screenDpi() : 96;
    return static_cast<int>(marginLeft_ * dpi + 0.5);
}

int CQueryWnd::GetRightMargin() const
{
    const int dpi = canvas_ != nullptr ? canvas_->GetPrinterDC().screenDpi() : 96;
    return static_cast<int>(marginRight_ * dpi + 0.5);
}

// This is the reverse of the two getters: 24 pixels at 96 dpi are stored as 0.25. The dpi is a
// double so that the division keeps its fraction.
void CQueryWnd::SetMargins(int left, int right)
{
    const double dpi = canvas_ != nullptr ? canvas_->GetPrinterDC().screenDpi() : 96.0;
    marginLeft_ = left / dpi;
    marginRight_ = right / dpi;
}

// The number is tried on the canvas, which then tells whether it fits, and the old number is put
// back if it does not. A false result leaves the canvas as it was.
bool CQueryWnd::SetRepetitions(int repetitions)
{
    if (canvas_ == nullptr || repetitions < 1 || repetitions > 3)
        return false;
    const int previous = canvas_->GetRepetitions();
    canvas_->SetRepetitions(repetitions);
    if (repetitions > 1 && canvas_->TooManyRepetitions()) {
        canvas_->SetRepetitions(previous);
        return false;
    }
    // Choosing the current number again does not cause a new layout.
    if (previous != repetitions)
        canvas_->RequestRecalc();
    return true;
}

// The text and the shift state of the signal are not used; the latched verb alone decides what
// kind of column is made.
void CQueryWnd::InsertChosenField(shell::CZolField* field, const QString&, bool)
{
    // The page-number entry has no field to make a column of.
    if (canvas_ == nullptr || field == nullptr)
        return;
    CPainterButtonBar* bar = SharedWindows().buttonBar;
    // The verb of the latched button: 0 PRINT, 1 SUM, 2 BY, 3 ACROSS, 4 FOR; none latched prints.
    int kind = bar != nullptr ? bar->GetVerbIndex() : 0;
    if (kind > 4 || (kind == 4 && !bar->hasForButton()))
        kind = 0;
    canvas_->CreateColumn(kind, field, 1);
    // The new column is laid out at once, so that the request text and the buttons updated below
    // take it into account.
    canvas_->FlushRecalc();
    SyncPaneTexts();
    UpdateButtonBar();
}

// Without a selection the kind is only remembered for the next field; with one, the selected entry
// is changed. False means the kind was refused and nothing was done.
bool CQueryWnd::ApplyKind(int kind)
{
    // PRINT, SUM, BY, ACROSS, FOR and the verb code each kind writes into its entry.
    static constexpr int kVerbCodes[] = {21, 2, 16, 18, 20};
    const shell::CShellSettings* settings = shell::shellSettings();
    const bool forRows = forRowPainter() || (settings != nullptr && settings->GetEmrOn() != 0);
    // This test also protects the index into the verb codes. FOR needs the row painter switch or
    // the EMR setting.
    if (kind < 0 || kind > 4 || (kind == 4 && !forRows))
        return false;
    if (dynamic_cast<CWholeReportItem*>(canvas_->CommandItem()) != nullptr) {
        // Nothing selected: the kind is the one the next dropped field takes.
        canvas_->insertionKind = kind;
    } else {
        // BY is kind 2, for example, and is passed on with the code 16.
        canvas_->ApplyKindCommand(kind, kVerbCodes[kind]);
        canvas_->FlushRecalc();
    }
    UpdateButtonBar();
    SyncPaneTexts();
    return true;
}

void CQueryWnd::ShowSortGroups(bool show)
{
    PainterSharedWindows& shared = SharedWindows();
    // The flag is set even when there is no canvas to attach, and OnActivated reads it to show the
    // window again.
    shared.sortGroupsVisible = show;
    if (!show) {
        if (shared.sortGroups != nullptr)
            shared.sortGroups->hide();
        return;
    }
    if (canvas_ == nullptr)
        return;
    request::CSortGroupWnd* list = PainterSortGroupWnd(mainFrame_ != nullptr ? mainFrame_ : window());
    // The one shared window is taken over by this canvas before it is shown, so it does not appear
    // with another painter's groups.
    canvas_->SortGroupList().AttachWindow(list);
    canvas_->ShowCurrentEntry();
    list->show();
    list->raise();
}

void CQueryWnd::UpdateButtonBar()
{
    // The bar is not created for this; without one there is nothing to update.
    if (CPainterButtonBar* bar = SharedWindows().buttonBar)
        bar->UpdateButtons(canvas_ != nullptr ? canvas_->CommandItem() : nullptr);
}

// The bars are created on the first call, even for hiding. Showing also points the fields pane and
// the buttons at this painter, which is how the bars change hands between two painters.
void CQueryWnd::ShowSharedWindows(bool show)
{
    CPainterButtonBar* bar = PainterButtonBar();
    CPainterListPane* fields = PainterFieldsPane();
    CTextBar* text = PainterTextBar();
    shell::CFrameServices* frame = shell::shellFrame();
    if (show) {
        fields->ShowFields(this, fields_.get());
        UpdateButtonBar();
        if (frame != nullptr) {
            frame->DockBar(ui::DOCK_TOP, bar);
            frame->DockBar(ui::DOCK_BOTTOM, text);
            // The fields pane alone has a switch of its own, so it may have to be undocked while
            // the other bars are shown.
            if (SharedWindows().fieldsVisible)
                frame->DockBar(ui::DOCK_LEFT, fields);
            else
                frame->UndockBar(fields);
        }
        return;
    }
    if (frame != nullptr) {
        frame->UndockBar(bar);
        frame->UndockBar(fields);
        frame->UndockBar(text);
    }
}

void CQueryWnd::RebuildPropertiesMenu(QMenu& menu)
{
    CReportItem* item = SelectedItem();
    if (item == nullptr)
        return;
    // BuildPopupMenu only appends, so the previous entries must go first. The item sets its checks
    // and grayed entries afterwards, when its popup exists.
    menu.clear();
    BuildPopupMenu(menu, item->GetPopupMenuId());
    item->InitPopupMenu(menu);
}

// This answers for the state of a menu entry without changing anything. True means that the update
// was filled in; false leaves the id to others.
bool CQueryWnd::onUpdateCommand(ui::CommandUpdate& update)
{
    // The helper sets the check and marks the update as handled, but leaves the enabled state as
    // the caller gave it.
    auto check = [&](bool on) {
        update.checked = on;
        update.handled = true;
        return true;
    };
    switch (update.id) {
        case pcmd::kRunRemote: {
            engineif::CZOLVA engine;
            const int middleware = remoteMiddleware_ >= 0 ? remoteMiddleware_ : engine.CANWEDOZDX();
            const int hostLink = remoteHostLink_ >= 0 ? remoteHostLink_ : engine.CANWEDOVTELL();
            // Either kind of connection is enough. A stored negative answer means that the engine
            // is asked, as in Run.
            update.enabled = middleware != 0 || hostLink != 0;
            update.handled = true;
            return true;
        }
        case 3045:
            return check(headingCenter_);
        case 3046:
            return check(footingCenter_);
        case 3047:
            return check(footingBottom_);
        case pcmd::kStyleNone:
            return check(styleNone_);
        case pcmd::kProcedurePane:
            return check(procedurePane_ != nullptr && procedurePane_->isVisible());
        case pcmd::kStyleSheetPane:
            return check(stylePane_ != nullptr && stylePane_->isVisible());
        case pcmd::kBoundaries:
            return check(boundaries_);
        case pcmd::kPrinterColors:
            return check(printerColors_);
        case pcmd::kComputes:
            return check(IsComputesOpen());
        case pcmd::kSortGroups:
            return check(SharedWindows().sortGroups != nullptr && SharedWindows().sortGroups->isVisible());
        case pcmd::kFields: {
            const shell::CShellSettings* settings = shell::shellSettings();
            const bool sorted = settings != nullptr && settings->GetSortedFieldList() != 0;
            // The two fields entries share one pane, and the sort setting decides which of them
            // carries the mark. At most one is checked.
            return check(SharedWindows().fieldsVisible && !sorted);
        }
        case pcmd::kFieldsSorted: {
            const shell::CShellSettings* settings = shell::shellSettings();
            const bool sorted = settings != nullptr && settings->GetSortedFieldList() != 0;
            return check(SharedWindows().fieldsVisible && sorted);
        }
        case pcmd::kZoom100:
        case pcmd::kZoom75:
        case pcmd::kZoom50:
        case pcmd::kZoom25: {
            // The entry of the current zoom is checked and grayed, the others enabled.
            int current = pcmd::kZoom100;
            // 3/4 and 1/4 share a denominator, so 3/4 has to be tested before the denominator
            // alone is looked at.
            if (zoomNumerator_ == 3 && zoomDenominator_ == 4)
                current = pcmd::kZoom75;
            else if (zoomDenominator_ == 2)
                current = pcmd::kZoom50;
            else if (zoomDenominator_ == 4)
                current = pcmd::kZoom25;
            update.checked = update.id == current;
            update.enabled = update.id != current;
            update.handled = true;
            return true;
        }
        case cmd::kShowRowTotals:
            return check(canvas_ != nullptr && canvas_->ShowsRowTotals());
        case cmd::kColumnTotalsAlways:
            // Mode 0 checks the Always entry and mode 2 the Never entry; with another value
            // neither is checked.
            return check(canvas_ != nullptr && canvas_->GetColumnTotalMode() == 0);
        case cmd::kColumnTotalsNever:
            return check(canvas_ != nullptr && canvas_->GetColumnTotalMode() == 2);
        case 452:
            return check(canvas_ != nullptr && canvas_->outputMode == CReportWnd::kPrinterOutput);
        case 453:
            return check(canvas_ != nullptr && canvas_->outputMode == CReportWnd::kScreenOutput);
        case 454:
            return check(canvas_ != nullptr && canvas_->outputMode == CReportWnd::kWinformOutput);
        case 709:
            return check(canvas_ != nullptr && canvas_->ShowsTestData());
        case pcmd::kRuler:
            return check(rulerShown_ && !rulerMetric_);
        case pcmd::kRulerMetric:
            return check(rulerShown_ && rulerMetric_);
        default:
            break;
    }
    if (update.id >= pcmd::kRepetitions1 && update.id <= pcmd::kRepetitions3) {
        // Checked for the current number; grayed when the canvas cannot show that many.
        const int wanted = update.id - pcmd::kRepetitions1 + 1;
        update.checked = canvas_ != nullptr && canvas_->GetRepetitions() == wanted;
        // One repetition is possible on any canvas and needs no trial. The null test must come
        // first, because CanRepeat uses the canvas directly.
        update.enabled = canvas_ != nullptr && (wanted == 1 || CanRepeat(wanted));
        update.handled = true;
        return true;
    }
    if (canvas_ != nullptr && IsItemCommand(update.id)) {
        // Bits 1 and 2 gray and disable, bit 8 checks.
        const int state = canvas_->SendCommandState(update.id);
        // A state of 8 gives an enabled, checked entry, and 9 a checked one that is grayed. Either
        // of the two low bits is enough to disable.
        update.enabled = (state & 3) == 0;
        update.checked = (state & 8) != 0;
        update.handled = true;
        return true;
    }
    return false;
}

// The number is set on the canvas for the question and put back at once, without a new layout
// being requested here. The canvas must exist.
bool CQueryWnd::CanRepeat(int repetitions) const
{
    const int previous = canvas_->GetRepetitions();
    canvas_->SetRepetitions(repetitions);
    const bool tooMany = canvas_->TooManyRepetitions();
    canvas_->SetRepetitions(previous);
    return !tooMany;
}

// A negative value leaves the question to the engine. Zero and above replace its answer, both for
// a run and for the state of the Run Remote entry.
void CQueryWnd::SetRemoteAnswers(int middleware, int hostLink)
{
    remoteMiddleware_ = middleware;
    remoteHostLink_ = hostLink;
}

void RegisterPainterTools()
{
    // The maker only constructs the painter; parsing and showing it are left to a later Open.
    shell::setToolMaker(shell::LaunchedTool::ReportPainter, [](const shell::ToolArguments& arguments) {
        auto* painter = new CQueryWnd(arguments.lines, arguments.owner, arguments.mainFrame, arguments.procedureName,
                                      arguments.applicationName, arguments.chunk);
        // The flag has to be set before Open, which combines it with its own test of the line
        // count.
        painter->SetNewReport(arguments.newReport);
        // The cast gives the lambda the base pointer type as its result.
        return static_cast<shell::CShellObject*>(painter);
    });
    // The shell gets the function by pointer, so it can delete the shared windows without knowing
    // their types.
    shell::SetPainterSharedWindowsDeleter(&DeletePainterSharedWindows);
}

}  // namespace zolva::painter
