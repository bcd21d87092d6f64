// The workbench toolbar: its buttons in their standard order, the layout in rows or columns,
// the highlight and status text while a button is pressed, the history popup, the drag of a
// history onto a Task Viewer, the button services and the clicks that open or run a tool.
#include "shell/workbench/workbench.h"
#include "shell/shell_ids.h"

#include "shell/tool_launchers.h"
#include "canvas/vis_bitmap.h"
#include "canvas/vis_canvas.h"
#include "canvas/vis_element.h"
#include "shell/generated_procedure.h"
#include "shell/save_work_dialog.h"
#include "shell/info_window.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"
#include "shell/text_file.h"
#include "shell/workbench/workbench_wnd.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/engineif/file_chunks.h"
#include "platform/ui/command.h"
#include "platform/ui/docking_frame.h"
#include "platform/ui/message_box.h"
#include "platform/ui/posted.h"
#include "platform/ui/strings.h"
#include "platform/win/codepage.h"
#include "platform/win/directories.h"
#include "platform/win/text_lines.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>

#include <array>
#include <utility>

using zolva::engineif::CZOLVA;
using zolva::shell::shellText;

// Stands outside any namespace because Q_INIT_RESOURCE declares the resource's init function and
// does not work inside one. The static local runs the lambda once, so CreateBitmap can call this
// for each picture at almost no cost.
static void StartWorkbenchBitmaps()
{
    static const bool started = [] {
        Q_INIT_RESOURCE(palette_bitmaps);
        Q_INIT_RESOURCE(workbench_bitmaps);
        return true;
    }();
    Q_UNUSED(started);
}

namespace zolva::workbench {

namespace {

// The constructor calls this before BuildButtons, which copies the hover texts into the button
// records; texts registered later would not reach those copies. The static local keeps a second
// toolbar from registering the table again.
void RegisterWorkbenchStrings()
{
    static const bool registered = [] {
        // The toolbar's texts that the engine-interface library does not hold.
        zolva::ui::registerStrings({
            {20589, "... (more lines follow)"},
            {20598, "Run"},
            {20597, "Do you want to save the changes to"},
            {20599, "There is no request to run: this tool's history is empty."},
            {20600, "The request has changed.\nDo you want to keep the changes?"},
            {20670, "Do you want to empty the histories of the workbench tools?"},
            {20665, "Save Work"},
            {20666, "The application is read-only: the procedure is written, but the application cannot list it."},
            {20669, "%1 exists in the application %2. Do you want to replace it?"},
            {20671, "There is no work to save: no workbench tool has a request yet."},
            {20602, "Runs the procedure of the current window"},
            {20614, "Query: shows the engine's settings and files"},
            {20617, "Command: "},
            {20618, ""},
            {20646, "Browses the records of a data file"},
            {20673, "Edits a data description (master file)"},
            {20674, "Sets up the data servers"},
            {20705, "&New"},
            {20706, "&Edit"},
            {20707, "&Run"},
            {20747, "Workbench"},
            {20748, "No workbench tool button answers to this command"},
            {20749, "."},
            {20750, "Save History"},
            {20751, "The command names no file."},
            {20752, "Load History"},
            {20811, "Maintains data files (MAINTAIN)"},
            {20819, "New Form"},
            {20820, "Open Form"},
            {20879, "Cancel"},
            {workbench::kRanMessage, "%1 ran: %2"},
        });
        return true;
    }();
    Q_UNUSED(registered);
}

// Holds the size set through setScreenSize. An empty optional means the real screen is asked. The
// function-local static exists from its first use, whatever the order in which other statics
// start.
std::optional<QSize>& screenOverride()
{
    static std::optional<QSize> size;
    return size;
}

// Does nothing while no shell services exist, so a toolbar without a main frame can still
// highlight and run.
void setStatus(const QString& text)
{
    if (shell::CShellServices* services = shell::shellServices())
        services->SetStatusText(text);
}

// A setting of section Shell; without a settings object the defaults of a new file.
template <typename Get>
bool setting(Get get, bool fallback = true)
{
    // The fallback matters for the callers that pass false (Maintain, Browser, ad hoc view,
    // minimize on run): without a settings object those features stay off, while the buttons' own
    // switches count as on.
    const shell::CShellSettings* settings = shell::shellSettings();
    return settings != nullptr ? (settings->*get)() != 0 : fallback;
}

// The window that is under a screen point, as the drop target sees it.
QWidget* windowAt(QPoint globalPoint)
{
    if (QWidget* widget = QApplication::widgetAt(globalPoint))
        return widget;
    // Platforms without a window stack to ask (offscreen): the visible top-level window
    // that holds the point, and its child there.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->geometry().contains(globalPoint)) {
            QWidget* child = top->childAt(top->mapFromGlobal(globalPoint));
            // A point on the top-level window that lies on no child yields the window itself, so a
            // null result means that no visible window holds the point.
            return child != nullptr ? child : top;
        }
    }
    return nullptr;
}

}  // namespace

EngineLink::~EngineLink() = default;
// Each forwarding call makes a temporary CZOLVA for its one request, so the link keeps no state of
// its own. The toolbar reads the value 1 as a procedure that is paused and waits for an answer; 0
// means nothing waits.
int EngineLink::GetRunToolFlag()
{
    return CZOLVA().GETRUNTOOLFLAG();
}
// The toolbar answers a waiting engine with 2 when it has nothing to run, with 3 after it has
// named a procedure file, and with 4 when that file comes from the button the engine asked for.
void EngineLink::SetRunToolFlag(int value)
{
    CZOLVA().SETRUNTOOLFLAG(value);
}
void EngineLink::SetRunExecName(const QString& procedureFile)
{
    CZOLVA().SETRUNEXECNAME(procedureFile);
}
void EngineLink::ExecuteZex(const QString& procedureFile, const QString& applicationFile)
{
    CZOLVA().EXECUTEZEX(procedureFile, applicationFile);
}
void EngineLink::KeyboardCommand(const QString& line)
{
    CZOLVA().KEYBOARDCOMMAND(line);
}
void EngineLink::ClearJoinsAndDefines(const QString& dataName)
{
    CZOLVA().CLEARJOINSANDDEFINES(dataName);
}
bool EngineLink::GetBusyFlag()
{
    return CZOLVA().GETBUSYFLAG() != 0;
}

namespace {
// Returns a reference to the pointer so that setEngineLink can exchange it in place. Null stands
// for the built-in link of engineLink.
EngineLink*& currentLink()
{
    static EngineLink* link = nullptr;
    return link;
}
}  // namespace

namespace {
// Counts the beeps of Drop, one for each drop on a Task Viewer that misses its elements, so that a
// refusal can be observed without sound. Nothing here sets it back to zero.
int beeps = 0;
}  // namespace

int beepCount()
{
    return beeps;
}

// Looks the link up on each call, so a link set later takes effect at once. A reference kept
// across setEngineLink still points to the former link.
EngineLink& engineLink()
{
    static EngineLink engine;
    return currentLink() != nullptr ? *currentLink() : engine;
}

// Returns the former link so that the caller can put it back; null returns to the built-in link.
// The pointer is not owned and is not deleted here, so the link must live as long as it is set.
EngineLink* setEngineLink(EngineLink* link)
{
    return std::exchange(currentLink(), link);
}

// The override comes first, then the primary screen. With no screen at all the result is 1024 by
// 768, so ChooseLayout still has a size to measure against.
QSize screenSize()
{
    if (screenOverride())
        return *screenOverride();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->size() : QSize(1024, 768);
}

void setScreenSize(std::optional<QSize> size)
{
    screenOverride() = size;
}

// The order counts: the texts before the buttons that copy them, the buttons before ChooseLayout,
// which measures them, and the layout mode before the window lays them out. The window receives
// the address of buttons_, so that list must outlive it.
CWorkbench::CWorkbench(bool horizontal, QWidget* parent, const std::string& sessionFile)
    : horizontal_(horizontal),
      store_(std::make_unique<shell::CSessionStore>(sessionFile))
{
    RegisterWorkbenchStrings();
    SetName(QString::fromStdString(sessionFile));
    SetPath(zolva::engineif::GETQSNPATH() + QStringLiteral("SESSION.QSN"));
    BuildButtons();
    // No resize here, because window_ does not exist yet; the rectangle for Create comes from
    // LayoutButtons just below.
    ChooseLayout(horizontal, false);
    window_ = new CWorkbenchWnd(this, &buttons_);
    QRect rect = window_->LayoutButtons(layoutMode_);
    // Two pixels are added to the width and the height, the same allowance that ChooseLayout adds
    // when it resizes the window later.
    rect.adjust(0, 0, 2, 2);
    window_->Create(QStringLiteral("workbench"), kControlId, parent, 0, rect);
    window_->hide();
    // Comes last because it ends in Redraw, which returns early without a window. It also applies
    // the ad hoc view, which BuildButtons does not look at.
    ResetButtons();
}

// The tools close first, while the buttons and the window still exist for any call back from them.
// The window goes before the elements it displays. The store is saved last, so what the tools put
// into their histories while closing is saved too.
CWorkbench::~CWorkbench()
{
    closing_ = true;
    CloseTools();
    delete window_;
    // Set to null because RepaintButton, Redraw and ButtonRect test window_ and then do nothing,
    // should they still be called.
    window_ = nullptr;
    for (int i = 0; i < buttons_.GetSize(); ++i) {
        if (canvas::CVisElement* element = buttons_.GetAt(i)) {
            // The record hangs on the element only as an integer, so it is deleted by hand, and
            // before the element, through which alone it can be reached.
            delete ButtonOf(element);
            delete element;
        }
    }
    buttons_.SetSize(0);
    store_->Save();
}

// The element's data word carries the record's address, put there by the Add methods and
// InsertButton. An element whose data word is 0 gives null, so callers test the result.
CWorkbenchButton* CWorkbench::ButtonOf(const canvas::CVisElement* element)
{
    return element != nullptr ? reinterpret_cast<CWorkbenchButton*>(element->GetData()) : nullptr;
}

// An index out of range, such as -1 for "no button", gives null, so callers can pass an index on
// without checking it first.
CWorkbenchButton* CWorkbench::Button(int index) const
{
    if (index < 0 || index >= buttons_.GetSize())
        return nullptr;
    return ButtonOf(buttons_.GetAt(index));
}

// The shape's rectangle is in unscaled canvas units; the window's zoom turns it into viewport
// pixels, which RepaintButton and ShowHistoryInfo need. An index out of range gives an empty
// rectangle.
QRect CWorkbench::ButtonRect(int index) const
{
    if (index < 0 || index >= buttons_.GetSize() || window_ == nullptr)
        return {};
    return window_->zoom().ScaleRect(buttons_.GetAt(index)->GetShape()->GetRect());
}

// --- Building ---------------------------------------------------------------------------

canvas::CVisBitmapElement* CWorkbench::CreateBitmap(unsigned bitmapId)
{
    StartWorkbenchBitmaps();
    return new canvas::CVisBitmapElement(bitmapId, QPoint(0, 0), QSize(0, 0), ui::SRCCOPY);
}

// The table is indexed by tool id and names the closed picture; the open one has the next number.
// Id 10 with open set gives tb::Join + 1. An id outside 0 to 19, such as 20, falls back to
// tb::Text.
canvas::CVisBitmapElement* CWorkbench::CreateToolBitmap(int toolId, bool open)
{
    namespace tb = shell::toolbitmap;
    static constexpr std::array<unsigned, 20> bases = {
        tb::Text,      tb::Table,   tb::Text,    tb::Define, tb::Request,  tb::Graph,   tb::Browse,
        tb::FileTool,  tb::Form,    tb::Filedef, tb::Join,   tb::Set,      tb::Use,     tb::Let,
        tb::Procedure, tb::Include, tb::Link,    tb::Text,   tb::Maintain, tb::Nineteen};
    const unsigned base =
        toolId >= 0 && toolId < static_cast<int>(bases.size()) ? bases[static_cast<std::size_t>(toolId)] : tb::Text;
    return CreateBitmap(base + (open ? 1u : 0u));
}

// Appends at the end, so the order of the calls in BuildButtons is the order on the toolbar. A run
// command of 0 means that the tool cannot run its history, and ShowButtonMenu then leaves out Run.
void CWorkbench::AddToolButton(int toolId, const char* label, bool visible, int edit, int newId, int run, int hoverId)
{
    auto* element = new canvas::CLabelElement(CreateToolBitmap(toolId, false), QString(), QString());
    buttons_.Add(element);
    auto* button = new CWorkbenchButton;
    button->kind = ToolButton;
    button->id = toolId;
    button->label = QString::fromLatin1(label);
    button->hoverText = shellText(hoverId);
    button->editCommand = edit;
    button->newCommand = newId;
    button->runCommand = run;
    button->visible = visible;
    element->SetData(reinterpret_cast<std::uintptr_t>(button));
}

// The record keeps the bitmap id because UpdateCommandStates makes the picture anew from it when
// the command is greyed or enabled. Tool buttons need none, since their picture follows from the
// tool id.
void CWorkbench::AddCommandButton(int commandId, unsigned bitmapId, bool visible, int hoverId)
{
    auto* element = new canvas::CLabelElement(CreateBitmap(bitmapId), QString(), QString());
    buttons_.Add(element);
    auto* button = new CWorkbenchButton;
    button->kind = CommandButton;
    button->id = commandId;
    button->hoverText = hoverId != 0 ? shellText(hoverId) : QString();
    button->visible = visible;
    button->bitmapId = bitmapId;
    element->SetData(reinterpret_cast<std::uintptr_t>(button));
}

// A separator has no command: FindButton passes over its kind, and HighlightButton and ToolTipText
// ignore it. A hidden one still counts as a place in the list for GetInsertIndex.
void CWorkbench::AddSeparator(bool visible)
{
    auto* element = new canvas::CLabelElement(CreateBitmap(SeparatorBitmap), QString(), QString());
    buttons_.Add(element);
    auto* button = new CWorkbenchButton;
    button->kind = Separator;
    button->visible = visible;
    element->SetData(reinterpret_cast<std::uintptr_t>(button));
}

// A button whose own setting is off is still added, only hidden, so that SetButtonVisible can show
// it later. Maintain and Browse are left out altogether while their feature is off, and showing
// them then finds no button.
void CWorkbench::BuildButtons()
{
    using S = shell::CShellSettings;
    AddToolButton(Report, "REPORT", setting(&S::GetSSMBTable), shell::cmd::ReportEdit, shell::cmd::ReportNew,
                  shell::cmd::ReportRun, shell::str::ReportHint);
    AddToolButton(Form, "FORM", setting(&S::GetSSMBWinform), shell::cmd::FormEdit, shell::cmd::FormNew,
                  shell::cmd::FormRun, shell::str::FormHint);
    AddToolButton(Define, "DEFINE", setting(&S::GetSSMBDefine), shell::cmd::DefineEdit, shell::cmd::DefineNew,
                  shell::cmd::DefineRun, shell::str::DefineHint);
    AddToolButton(Graph, "GRAPH", setting(&S::GetSSMBGraph), shell::cmd::GraphEdit, shell::cmd::GraphNew,
                  shell::cmd::GraphRun, shell::str::GraphHint);
    if (setting(&S::GetMaintain, false))
        AddToolButton(Maintain, "MAINTAIN", setting(&S::GetSSMMaintain), shell::cmd::MaintainEdit,
                      shell::cmd::MaintainNew, shell::cmd::MaintainRun, shell::str::MaintainHint);
    AddToolButton(Set, "SET", setting(&S::GetSSMBSet), shell::cmd::SetEdit, shell::cmd::SetNew, shell::cmd::SetRun,
                  shell::str::SetHint);
    AddToolButton(Join, "JOIN", setting(&S::GetSSMBJoin), shell::cmd::JoinEdit, shell::cmd::JoinNew,
                  shell::cmd::JoinRun, shell::str::JoinHint);
    AddToolButton(Use, "USE", setting(&S::GetSSMBUse), shell::cmd::UseEdit, shell::cmd::UseNew, shell::cmd::UseRun,
                  shell::str::UseHint);
    AddToolButton(Filedef, "FILEDEF", setting(&S::GetSSMBFiledef), shell::cmd::FiledefEdit, shell::cmd::FiledefNew,
                  shell::cmd::FiledefRun, shell::str::FiledefHint);
    // Link takes CommunicationsTool as its New command, so OnToolCommand answers that command by
    // opening Link with an empty history.
    AddToolButton(Link, "LINK", setting(&S::GetSSMBLink), shell::cmd::LinkEdit, shell::cmd::CommunicationsTool,
                  shell::cmd::LinkRun, shell::str::LinkHint);
    AddToolButton(Let, "LET", setting(&S::GetSSMBLet), shell::cmd::LetEdit, shell::cmd::LetNew, shell::cmd::LetRun,
                  shell::str::LetHint);
    AddToolButton(Editor, "EDITOR", setting(&S::GetSSMBWyd), shell::cmd::EditorEdit, shell::cmd::EditorNew,
                  shell::cmd::EditorRun, shell::str::EditorHint);
    // The 0 stands for no run command: the button's menu offers New and Edit but not Run.
    AddToolButton(FileTool, "FILETOOL", setting(&S::GetSSMBMaster), shell::cmd::FileToolEdit, shell::cmd::FileToolNew,
                  0, shell::str::FileToolHint);
    AddCommandButton(shell::cmd::Query, QueryBitmap, setting(&S::GetSSMBQuery), shell::str::QueryHint);
    AddCommandButton(shell::cmd::Servers, ServersBitmap, setting(&S::GetSSMBZDX), shell::str::ServersHint);
    if (setting(&S::GetBrowser, false))
        AddToolButton(Browse, "BROWSE", setting(&S::GetSSMBBrowse), shell::cmd::BrowseEdit, shell::cmd::BrowseNew, 0,
                      shell::str::BrowseHint);
    AddSeparator(true);
    // Taken before the append, so it is the index the Run button is about to get. Without Maintain
    // and Browse there are 12 tools, 2 commands and a separator at 0 to 14, so Run is at 15 and
    // the last separator at 16.
    runButtonIndex_ = buttons_.GetSize();
    AddCommandButton(shell::cmd::RunItem, RunBitmap, true, shell::str::RunHint);
    // The insert point: command buttons of other windows follow it.
    AddSeparator(false);
}

// --- Life -------------------------------------------------------------------------------

bool CWorkbench::CanClose()
{
    // Asks the open tools in button order and stops at the first that refuses. Tools in front of
    // it have then already been asked, but none has been closed.
    for (int i = 0; i < buttons_.GetSize(); ++i) {
        const CWorkbenchButton* button = Button(i);
        if (button != nullptr && button->kind == ToolButton && button->openTool != nullptr &&
            !button->openTool->CanClose())
            return false;
    }
    return true;
}

void CWorkbench::CloseTools()
{
    for (int i = 0; i < buttons_.GetSize(); ++i) {
        CWorkbenchButton* button = Button(i);
        if (button != nullptr && button->kind == ToolButton && button->openTool != nullptr) {
            // The button lets go of the tool before Close, so FindToolButton no longer finds it if
            // closing calls back, and the button never points to a closed tool.
            shell::CShellObject* tool = button->openTool;
            button->openTool = nullptr;
            tool->Close();
        }
    }
}

// --- Layout -----------------------------------------------------------------------------

void CWorkbench::ChooseLayout(bool horizontal, bool resize)
{
    // Modes 1 and 2 are horizontal, 4 and 5 vertical; 2 and 5 are taken when the visible buttons
    // do not fit along the screen. Only visible buttons are summed, so the choice depends on what
    // is shown at the time of the call.
    horizontal_ = horizontal;
    if (buttons_.GetSize() == 0)
        return;
    const QSize first = buttons_.GetAt(0)->GetShape()->GetRect().size();
    // Three extra buttons of the first one's size are kept as room to spare. With 15 visible
    // buttons, each 24 wide, the sum is 72 + 360 = 432, so a screen 1024 wide gives mode 1.
    int widthSum = 3 * first.width();
    int heightSum = 3 * first.height();
    for (int i = 0; i < buttons_.GetSize(); ++i) {
        if (const CWorkbenchButton* button = Button(i); button != nullptr && button->visible) {
            const QSize size = buttons_.GetAt(i)->GetShape()->GetRect().size();
            widthSum += size.width();
            heightSum += size.height();
        }
    }
    const QSize screen = screenSize();
    if (horizontal)
        layoutMode_ = screen.width() < widthSum ? 2 : 1;
    else
        layoutMode_ = screen.height() - 4 * kCaptionHeight < heightSum ? 5 : 4;
    // In the two wrapped modes the separators are hidden. GetInsertIndex goes by kind and not by
    // visibility, so the insert point survives this.
    if (layoutMode_ == 2 || layoutMode_ == 5) {
        for (int i = 0; i < buttons_.GetSize(); ++i) {
            if (CWorkbenchButton* button = Button(i); button != nullptr && button->kind == Separator)
                button->visible = false;
        }
    }
    if (resize && window_ != nullptr) {
        const QRect rect = window_->LayoutButtons(layoutMode_);
        window_->resize(rect.width() + 2, rect.height() + 2);
        window_->viewport()->update();
    }
}

// States come first because they may exchange pictures, which the layout then places. The window
// keeps its size here; ChooseLayout with resize set is the way to change it.
void CWorkbench::Redraw()
{
    if (window_ == nullptr)
        return;
    UpdateCommandStates();
    window_->LayoutButtons(layoutMode_);
    window_->viewport()->update();
}

void CWorkbench::UpdateCommandStates()
{
    auto* frame = qobject_cast<CShellFrame*>(shell::shellFrame());
    // Without the shell's frame or its router there is nobody to ask, and the buttons keep the
    // state they had.
    if (frame == nullptr || frame->router() == nullptr)
        return;
    bool changed = false;
    for (int i = 0; i < buttons_.GetSize(); ++i) {
        CWorkbenchButton* button = Button(i);
        // Only the frame's own commands have a state to ask for; Run belongs to the active window.
        if (button == nullptr || button->kind != CommandButton || button->bitmapId == 0 ||
            (button->id != shell::cmd::Query && button->id != shell::cmd::Servers))
            continue;
        // The router is asked on each call, but a picture is rebuilt only when the answer differs
        // from the stored flag. This keeps the frequent calls from Redraw and OnButtonClick cheap.
        const bool greyed = !frame->router()->query(button->id).enabled;
        if (greyed == button->greyed)
            continue;
        button->greyed = greyed;
        canvas::CVisElement* element = buttons_.GetAt(i);
        // A new picture starts at (0, 0), so the place of the old one is noted before SetShape and
        // given to the new one afterwards.
        const QPoint place = element->GetShape()->GetPosition();
        canvas::CVisBitmapElement* picture = CreateBitmap(button->bitmapId);
        // A picture without a bitmap cannot be greyed and is put in as it is. The greyed flag is
        // set all the same, so clicks on the button are still refused.
        if (greyed && picture->GetBitmap() != nullptr) {
            // The picture in grey on the toolbar's own grey, as a disabled button looks.
            auto* grey = new QImage(picture->GetBitmap()->convertToFormat(QImage::Format_RGB32));
            // Format_RGB32 stores each pixel as one 32-bit QRgb, which is what allows a scan line
            // to be walked as an array of QRgb.
            for (int y = 0; y < grey->height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(grey->scanLine(y));
                for (int x = 0; x < grey->width(); ++x) {
                    // Halves the contrast and lifts it into the upper half of the range: black 0
                    // becomes 128, 100 becomes 178 and white 255 becomes 255. The result cannot
                    // leave 0 to 255.
                    const int level = 128 + qGray(line[x]) / 2;
                    line[x] = qRgb(level, level, level);
                }
            }
            delete picture;
            picture = new canvas::CVisBitmapElement(grey, true, QPoint(0, 0), QSize(0, 0), ui::SRCCOPY);
        }
        element->SetShape(picture);
        element->GetShape()->MoveTo(place.x(), place.y());
        changed = true;
    }
    if (changed && window_ != nullptr)
        window_->viewport()->update();
}

// A tool's tip puts the label in front of the hover text, as in "JOIN: ..."; a command's tip is
// the hover text alone. Separators and a bad index give an empty string, thus no tip.
QString CWorkbench::ToolTipText(int index) const
{
    const CWorkbenchButton* button = Button(index);
    if (button == nullptr || button->kind == Separator)
        return {};
    if (button->kind == ToolButton)
        return button->label + QStringLiteral(": ") + button->hoverText;
    return button->hoverText;
}

// --- Button services ----------------------------------------------------------------------

void CWorkbench::InsertButton(int index, int commandId, unsigned bitmapId, const QString& hoverText)
{
    // An index out of range is moved to the nearest end instead of being refused: with 17 buttons,
    // -5 inserts at 0 and 40 at 17.
    index = std::clamp(index, 0, buttons_.GetSize());
    auto* element = new canvas::CLabelElement(CreateBitmap(bitmapId), QString(), QString());
    buttons_.InsertAt(index, element);
    auto* button = new CWorkbenchButton;
    button->kind = CommandButton;
    button->id = commandId;
    button->hoverText = hoverText;
    button->bitmapId = bitmapId;
    element->SetData(reinterpret_cast<std::uintptr_t>(button));
    // The highlight follows its button: with button 5 highlighted, an insert at 3 moves it to 6,
    // while an insert at 8 leaves it at 5.
    if (highlighted_ != kNoHighlight && highlighted_ >= index)
        ++highlighted_;
    Redraw();
}

void CWorkbench::DeleteButton(int index)
{
    if (index < 0 || index >= buttons_.GetSize())
        return;
    canvas::CVisElement* element = buttons_.GetAt(index);
    // The record goes first, while the element can still lead to it. The element then leaves the
    // list before it is deleted, so the list never holds a dead pointer.
    delete ButtonOf(element);
    buttons_.RemoveAt(index);
    delete element;
    // Deleting the highlighted button drops the highlight without a repaint of its own, since the
    // button is gone. With 5 highlighted, deleting 3 moves the highlight to 4.
    if (highlighted_ == index)
        highlighted_ = kNoHighlight;
    else if (highlighted_ != kNoHighlight && highlighted_ > index)
        --highlighted_;
    Redraw();
}

// Searches backwards for the last separator, in the standard set the hidden one behind Run. Each
// insert at this index goes straight behind the separator, so a second new button lands in front
// of the first. Without any separator the result is 1.
int CWorkbench::GetInsertIndex() const
{
    for (int i = buttons_.GetSize() - 1; i >= 0; --i) {
        if (const CWorkbenchButton* button = Button(i); button != nullptr && button->kind == Separator)
            return i + 1;
    }
    return 1;
}

// Tools and commands are searched together by id, and the first match wins. index is written only
// on success, so the caller's value stands when the result is false.
bool CWorkbench::FindButton(int id, int& index) const
{
    for (int i = 0; i < buttons_.GetSize(); ++i) {
        const CWorkbenchButton* button = Button(i);
        if (button != nullptr && button->kind != Separator && button->id == id) {
            index = i;
            return true;
        }
    }
    return false;
}

// Changes only the flag; the toolbar shows it after the next Redraw. False means that no button
// has the id, as with Maintain when BuildButtons left it out.
bool CWorkbench::SetButtonVisible(int id, bool visible)
{
    int index = 0;
    if (!FindButton(id, index))
        return false;
    Button(index)->visible = visible;
    return true;
}

// The shape's raster operation is itself the state: an inverted button goes back to a plain copy,
// any other becomes inverted. highlighted_ is not touched, so ForgetHighlight does not undo a
// toggle.
bool CWorkbench::ToggleButton(int index)
{
    if (index < 0 || index >= buttons_.GetSize())
        return false;
    canvas::CVisShape* shape = buttons_.GetAt(index)->GetShape();
    SetRasterOp(index, shape->GetRasterOp() == ui::SRCINVERT ? ui::SRCCOPY : ui::SRCINVERT);
    return true;
}

void CWorkbench::ToggleButtonById(int id)
{
    int index = 0;
    if (FindButton(id, index))
        ToggleButton(index);
}

// A bitmap id or command id of 0 keeps what the button has, while the hover text is replaced in
// each case. An index without a command button brings a message box and changes nothing.
void CWorkbench::ResetCommand(int index, int commandId, unsigned bitmapId, const QString& hoverText)
{
    CWorkbenchButton* button = Button(index);
    if (button == nullptr || button->kind != CommandButton) {
        zolva::ui::messageBox(QStringLiteral("c\\czolmenu"), zolva::ui::MB_OK, QStringLiteral("ResetCommand"));
        return;
    }
    if (bitmapId != 0) {
        canvas::CVisElement* element = buttons_.GetAt(index);
        const QPoint place = element->GetShape()->GetPosition();
        element->SetShape(CreateBitmap(bitmapId));
        element->GetShape()->MoveTo(place.x(), place.y());
    }
    button->kind = CommandButton;
    button->hoverText = hoverText;
    if (commandId != 0)
        button->id = commandId;
    RepaintButton(index);
}

// Sets the visibility for one of three states: an open work session, the ad hoc view before a
// session, and the ordinary toolbar. Call it after workSessionOpen_ has changed, because it reads
// that flag.
void CWorkbench::ResetButtons()
{
    using S = shell::CShellSettings;
    // show sets the flag outright, while showWhen and hideWhen act only if their setting is on.
    // With the setting off, the button keeps the visibility it had.
    const auto show = [this](int id, bool visible) { SetButtonVisible(id, visible); };
    const auto showWhen = [&show](int id, bool set) {
        if (set)
            show(id, true);
    };
    const auto hideWhen = [&show](int id, bool set) {
        if (set)
            show(id, false);
    };
    const bool settingsTools[] = {setting(&S::GetSSMBDefine), setting(&S::GetSSMBFiledef), setting(&S::GetSSMBJoin),
                                  setting(&S::GetSSMBSet), setting(&S::GetSSMBUse)};
    // Runs in step with settingsTools: entry i of both arrays stands for the same tool. A tool
    // added to one needs its entry at the same position in the other, and the loops' count of 5
    // raised.
    const int settingsIds[] = {Define, Filedef, Join, Set, Use};
    if (workSessionOpen_) {
        // In a work session the report or graph is already chosen, so both buttons go away and the
        // tools that feed it (DEFINE, FILEDEF, JOIN, SET, USE) appear.
        hideWhen(Report, setting(&S::GetSSMBTable));
        hideWhen(Graph, setting(&S::GetSSMBGraph));
        for (int i = 0; i < 5; ++i)
            showWhen(settingsIds[i], settingsTools[i]);
    } else if (setting(&S::GetAdhocView, false)) {
        show(Form, false);
        showWhen(Report, setting(&S::GetSSMBTable));
        showWhen(Graph, setting(&S::GetSSMBGraph));
        for (int id : {Define, Filedef, Join, Set, Use, Let, Editor})
            show(id, false);
        // Hiding is asked for only while the feature is on, since BuildButtons makes these two
        // buttons only then.
        hideWhen(Maintain, setting(&S::GetMaintain, false));
        hideWhen(Browse, setting(&S::GetBrowser, false));
    } else {
        showWhen(Form, setting(&S::GetSSMBWinform));
        for (int i = 0; i < 5; ++i)
            showWhen(settingsIds[i], settingsTools[i]);
        showWhen(Let, setting(&S::GetSSMBLet));
        showWhen(Editor, setting(&S::GetSSMBWyd));
        showWhen(Maintain, setting(&S::GetMaintain, false) && setting(&S::GetSSMMaintain));
        showWhen(Browse, setting(&S::GetBrowser, false) && setting(&S::GetSSMBBrowse));
    }
    Redraw();
}

void CWorkbench::ClearHistories(int exceptId)
{
    // Clears the request and settings histories but leaves those of the other tools, such as LET,
    // FORM and the editor. exceptId spares one: a report that starts a work session keeps its own
    // lines this way.
    for (int id : {Set, Filedef, Use, Join, Define, Graph, Report}) {
        if (id == exceptId)
            continue;
        History(id).clear();
        store_->Save();
    }
}

// --- Histories ----------------------------------------------------------------------------

void CWorkbench::ClearWork()
{
    // Any answer but OK leaves the histories as they are. ClearHistories does its work without
    // this question.
    if (zolva::ui::messageBox(shellText(shell::str::EmptyHistoriesQuestion),
                              zolva::ui::MB_OKCANCEL | zolva::ui::MB_ICONQUESTION,
                              QStringLiteral("Clear Work")) != zolva::ui::IDOK)
        return;
    // The first twelve buttons are tool buttons in every standard set.
    for (int i = 0; i < 12 && i < buttons_.GetSize(); ++i) {
        if (const CWorkbenchButton* button = Button(i); button != nullptr && button->kind == ToolButton) {
            History(button->id).clear();
            store_->Save();
        }
    }
}

// Gathers which tools have a history, lets the dialog choose name, application and tools, then
// writes the chosen histories as one procedure and lists it in the application. False means that
// nothing was written, because there was no work, the user declined or the write failed.
bool CWorkbench::SaveWork(int toolId)
{
    namespace ui = zolva::ui;
    shell::SAVEWORKINFO info;
    bool any = false;
    for (int i = 0; i < buttons_.GetSize(); ++i) {
        const CWorkbenchButton* button = Button(i);
        // info.hasHistory and info.selected are indexed by tool id, so ids outside 0 to 21 must be
        // kept away from them.
        if (button == nullptr || button->kind != ToolButton || button->id < 0 || button->id > 21)
            continue;
        const auto id = static_cast<std::size_t>(button->id);
        info.hasHistory[id] = !shell::IsBlankList(History(button->id));
        // Only the starting choice for the dialog: all tools with a history for kAllTools, else
        // the one asked for. any goes by the histories alone, so the dialog also opens when the
        // asked tool is empty but another is not.
        info.selected[id] = info.hasHistory[id] && (toolId == kAllTools || toolId == button->id);
        any = any || info.hasHistory[id];
    }
    // Every box of Save Work says so in its caption (the engine interface gives 20665 another text).
    const QString caption = QStringLiteral("Save Work");
    if (!any) {
        ui::messageBox(shellText(shell::str::NoWorkToSave), ui::MB_OK | ui::MB_ICONEXCLAMATION, caption);
        return false;
    }
    shell::CSaveWorkDlg dialog(window_, info);
    if (dialog.exec() != QDialog::Accepted)
        return false;

    // Named as every procedure of an application is: NAME.ZEX.
    QString name = info.procedureName.trimmed().toUpper();
    // Tested after trimming and upper-casing, so " sales " and "sales.zex" both become SALES.ZEX
    // and no second extension is added.
    if (!name.endsWith(QStringLiteral(".ZEX")))
        name += QStringLiteral(".ZEX");
    zolva::engineif::CZOLAPP application(info.applicationName, 1);
    QString path;
    application.GETFQTASKNAME(name, path);
    // A path that comes back means the application already has this procedure, and its file is the
    // one replaced, after a Yes; No and Cancel both leave. An empty path leads to the
    // application's write folder instead.
    if (!path.isEmpty()) {
        if (ui::messageBox(shellText(shell::str::ReplaceInApplicationQuestion).arg(name, info.applicationName),
                           ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, caption) != ui::IDYES)
            return false;
    } else {
        application.GETTASKWRITEPATH(path);
        path += name;
    }
    std::string text;
    // The order in the file is fixed here and does not follow the toolbar: the settings, joins and
    // defines stand in front of the report and graph requests that may use them.
    for (int id : {Set, Let, Form, Filedef, Editor, Use, Join, Define, Report, Graph}) {
        if (info.selected[static_cast<std::size_t>(id)])
            WriteHistory(text, id);
    }
    // Written before ADDTASK, so the application does not list a procedure whose file could not be
    // written.
    const zolva::win::PathResult written = zolva::win::writeFileReplacing(path.toStdString(), text);
    if (!written) {
        // A procedure that cannot be written is said, and the application is left as it was.
        ui::messageBox(QString::fromStdString(written.error), ui::MB_OK | ui::MB_ICONEXCLAMATION, caption);
        return false;
    }
    if (application.ADDTASK(name) != 0) {
        if (application.GETREADONLYFLAG() != 0)
            ui::messageBox(shellText(shell::str::ReadOnlyApplicationNotListed), ui::MB_OK | ui::MB_ICONEXCLAMATION,
                           shellText(shell::str::WorkbenchCaption));
        application.SAVE();
        shell::CShellServices().AddFileToAppViewers(info.applicationName, name);
    }
    return true;
}

// Fills the histories from the procedure's chunks, then has the engine run the settings among
// them. 0 is returned in an open work session, without chunks, or when the generated file cannot
// be written; in the last case the histories have already been replaced.
int CWorkbench::LoadWork(const QString& procedureFile)
{
    if (workSessionOpen_)
        return 0;
    ClearHistories(0);
    zolva::engineif::CWORDPAIRSPARSER parser(procedureFile);
    graphFlag_ = false;
    zolva::engineif::CPARSERFILECHUNKLIST* chunks = parser.GETCHUNKLIST();
    if (chunks == nullptr)
        return 0;
    // The parser's strings hold one OEM byte per character. toLatin1 gives these bytes back
    // unchanged, and oemToUtf8 then reads them in their real code page.
    const auto text = [](const QString& oem) {
        return QString::fromStdString(zolva::win::oemToUtf8(oem.toLatin1().toStdString()));
    };
    // The engine forgets the joins and computed fields of the last report's or graph's file.
    QString dataName;
    for (int i = 0; i < chunks->GETCOUNT(); ++i) {
        zolva::engineif::CFILECHUNK* chunk = chunks->GETCHUNKAT(i);
        const QStringList& lines = *chunk->GETCSTRINGARRAYPOINTER();
        if ((chunk->GETTYPE() == Report || chunk->GETTYPE() == Graph) && !lines.isEmpty()) {
            static const QRegularExpression separators(QStringLiteral("[ .\\n\\t\\r]"));
            // Takes the third word of the request's first line: "GRAPH FILE SALES" splits into
            // GRAPH, FILE and SALES, and words[2] is SALES. A point also separates words. Empty
            // words are kept, so two blanks in a row shift the count.
            const QStringList words = lines.front().split(separators);
            dataName = words.size() > 2 ? text(words[2]) : QString();
        }
    }
    // Must come before the settings are replayed below, or it would wipe out the joins and
    // computed fields they have just made.
    if (!dataName.isEmpty())
        engineLink().ClearJoinsAndDefines(dataName);
    QStringList settings;
    // Several chunks of one kind (a SET line each) follow one another in the history, where
    // each would start again at its first line and keep only the last.
    std::array<int, Maintain + 1> next{};
    for (int i = 0; i < chunks->GETCOUNT(); ++i) {
        zolva::engineif::CFILECHUNK* chunk = chunks->GETCHUNKAT(i);
        const int type = chunk->GETTYPE();
        const QStringList& lines = *chunk->GETCSTRINGARRAYPOINTER();
        if (type == Graph)
            graphFlag_ = true;
        // The range check also guards next, which has one counter for each type from 0 to
        // Maintain. Chunks of other types get no history, but their lines still go to the settings
        // below.
        if (type >= 0 && type <= Maintain) {
            QStringList& history = History(type);
            // Counts the lines this load has placed in one history. Two SET chunks of one line
            // each go to positions 0 and 1; a counter started anew for each chunk would put both
            // at 0.
            int& position = next[static_cast<std::size_t>(type)];
            for (const QString& line : lines) {
                if (position < history.size())
                    history[position] = text(line);
                else
                    history.append(text(line));
                ++position;
            }
        }
        // Report and graph requests only fill their histories and wait for the user. All other
        // lines are collected for the engine to run now.
        if (type != Report && type != Graph) {
            for (const QString& line : lines)
                settings.append(text(line));
        }
        store_->Save();
    }
    workName_ = procedureFile;
    // With nothing to replay, the engine would not be called and no RUNDONE would come, so the end
    // of the run is reported directly.
    if (settings.isEmpty()) {
        OnRunDone();
        return 1;
    }
    // The engine replays the settings and then answers RUNDONE.
    EngineLink& engine = engineLink();
    const bool paused = engine.GetRunToolFlag() == 1;
    // Has to follow the settings, because the answer it brings says that they have been carried
    // out. "-RUN" comes after it for a paused procedure.
    settings.append(QStringLiteral("ZOLSHELL WORKBENCH RUNDONE"));
    if (paused)
        settings.append(QStringLiteral("-RUN"));
    const shell::ProcedureFile file =
        shell::writeGeneratedProcedure(paused ? kPausedRunProcedure : kToolRunProcedure, settings);
    if (!file) {
        zolva::ui::messageBox(file.error, zolva::ui::MB_OK | zolva::ui::MB_ICONEXCLAMATION);
        return 0;
    }
    // A paused procedure is given the file's name and goes on by itself; otherwise the file is
    // executed directly. The name is set before the flag, because the flag is the answer the
    // procedure waits for.
    if (paused) {
        engine.SetRunExecName(file.path);
        engine.SetRunToolFlag(3);
    } else {
        engine.ExecuteZex(file.path, GetPath());
    }
    return 1;
}

void CWorkbench::WriteHistory(std::string& out, int toolId)
{
    // The history stays text; it is made OEM here, once, as it goes into the file.
    out += shell::historyFileText(History(toolId));
}

void CWorkbench::LoadHistory(const QString& fileName, int toolId)
{
    QStringList& history = History(toolId);
    // Cleared before the file is opened, so a file that cannot be read leaves an empty history,
    // and that is what is saved.
    history.clear();
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // Lines are read whole, however long.
        history =
            shell::historyFromFileText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    store_->Save();
}

// --- Mouse --------------------------------------------------------------------------------

void CWorkbench::SetRasterOp(int index, std::uint32_t rop)
{
    if (index < 0 || index >= buttons_.GetSize())
        return;
    buttons_.GetAt(index)->GetShape()->SetRasterOp(rop);
    RepaintButton(index);
}

void CWorkbench::RepaintButton(int index)
{
    if (window_ != nullptr)
        window_->viewport()->update(ButtonRect(index));
}

// Called on the press and again for each mouse move with the button held, hence the early return
// for the button already highlighted. A separator also returns early and leaves the former
// highlight in place.
void CWorkbench::HighlightButton(int index)
{
    const CWorkbenchButton* button = Button(index);
    if (button == nullptr || index == highlighted_)
        return;
    if (button->kind == ToolButton)
        setStatus(button->hoverText);
    else if (button->kind == CommandButton)
        setStatus(shellText(shell::str::CommandTextBefore) + button->hoverText +
                  shellText(shell::str::CommandTextAfter));
    else
        return;
    // The new button is inverted and the former one restored before highlighted_ changes, so at
    // most one button stays inverted through this path.
    SetRasterOp(index, ui::SRCINVERT);
    if (highlighted_ != kNoHighlight)
        SetRasterOp(highlighted_, ui::SRCCOPY);
    highlighted_ = static_cast<std::int16_t>(index);
}

// Restores the picture only; the status text of the last highlighted button stays.
void CWorkbench::ForgetHighlight()
{
    if (highlighted_ == kNoHighlight)
        return;
    SetRasterOp(highlighted_, ui::SRCCOPY);
    highlighted_ = kNoHighlight;
}

QString CWorkbench::HistoryInfoText(int index) const
{
    const CWorkbenchButton* button = Button(index);
    if (button == nullptr || button->kind != ToolButton)
        return {};
    const QStringList& history = store_->GetList(button->id);
    QString text = QLatin1Char('-') + button->hoverText + QStringLiteral("-\n");
    // Shows at most kHistoryInfoLines lines. A history of exactly that length is complete, so the
    // note about more lines appears only from one line above it.
    for (int i = 0; i < history.size() && i < kHistoryInfoLines; ++i)
        text += history[i] + QLatin1Char('\n');
    if (history.size() > kHistoryInfoLines)
        text += shellText(shell::str::MoreLinesFollow);
    return text;
}

std::unique_ptr<QMenu> CWorkbench::BuildHistoryMenu(int index) const
{
    const CWorkbenchButton* button = Button(index);
    if (button == nullptr || button->kind != ToolButton)
        return nullptr;
    // The menu has window_ as parent and the unique_ptr as owner. The caller must let go of it
    // while the window still lives, or it would be deleted twice.
    auto menu = std::make_unique<QMenu>(window_);
    menu->setObjectName(QStringLiteral("workbenchHistory"));
    menu->setToolTipsVisible(true);
    menu->addAction(QLatin1Char('-') + button->hoverText + QLatin1Char('-'))->setEnabled(false);
    menu->addSeparator();
    const QStringList& history = store_->GetList(button->id);
    for (int i = 0; i < history.size() && i < kHistoryInfoLines; ++i) {
        const QString& line = history[i];
        // A cut line ends up exactly kHistoryLineWidth characters long. If the width were 60, a
        // line of 75 would show its first 59 and the ellipsis, and one of 60 would stay whole.
        const bool cut = line.size() > kHistoryLineWidth;
        // "&" in a request is text, not a mnemonic.
        QString shown = cut ? line.left(kHistoryLineWidth - 1) + QChar(0x2026) : line;
        // The ampersands are doubled after the cut, so the cut cannot split a pair and the doubled
        // ones do not count towards the width.
        QAction* action = menu->addAction(shown.replace(u'&', QStringLiteral("&&")));
        // The tip holds the full line, which is how a cut line can still be read; it needs
        // setToolTipsVisible above, as menus show no tips by default.
        action->setToolTip(line);
    }
    if (history.size() > kHistoryInfoLines)
        menu->addAction(shellText(shell::str::MoreLinesFollow))->setEnabled(false);
    return menu;
}

void CWorkbench::ShowHistoryInfo(int index, QPoint)
{
    std::unique_ptr<QMenu> menu = BuildHistoryMenu(index);
    if (!menu || window_ == nullptr)
        return;
    // Under its button, and up until a choice or Escape: the release of the click that opened it
    // does not close it.
    const QRect at = ButtonRect(index);
    shell::TrackPopupAndDispatch(menu.get(), window_->viewport()->mapToGlobal(at.bottomLeft() + QPoint(0, 1)));
}

// A history can be dragged only while its tool is closed and the list has at least one line.
// DragOver and Drop ask again, because this can change during the drag.
bool CWorkbench::CanDrag(int index) const
{
    const CWorkbenchButton* button = Button(index);
    return button != nullptr && button->kind == ToolButton && button->openTool == nullptr &&
           !store_->GetList(button->id).isEmpty();
}

// Sets dragging_ in both cases, so a refused start also ends any earlier drag. DragOver and Drop
// do nothing while it is false.
bool CWorkbench::BeginDrag(int index)
{
    dragging_ = CanDrag(index);
    return dragging_;
}

void CWorkbench::DragOver(int index, QPoint globalPoint)
{
    if (!dragging_ || !CanDrag(index) || window_ == nullptr)
        return;
    // Over the toolbar itself the cursor is left as it is; only other windows are judged as
    // targets.
    QWidget* target = windowAt(globalPoint);
    if (target != nullptr && (target == window_ || window_->isAncestorOf(target)))
        return;
    Qt::CursorShape shape = Qt::ForbiddenCursor;
    if (canvas::CVisCanvas* canvas = canvas::CVisCanvas::FromWidget(target);
        canvas != nullptr && canvas->GetCanvasKind() == TaskViewerKind) {
        const QPoint local = canvas->canvasView()->viewport()->mapFromGlobal(globalPoint);
        // Three cursors tell the user what a drop would do: copy over an element of a Task Viewer,
        // the arrow over its empty area, and forbidden anywhere else.
        shape = canvas->ElementFromPoint(local) >= 0 ? Qt::DragCopyCursor : Qt::ArrowCursor;
    }
    // Set on the toolbar's viewport and not on the target, because the widget that was pressed
    // keeps the mouse during the drag and its cursor is the one shown.
    window_->viewport()->setCursor(shape);
}

void CWorkbench::Drop(unsigned flags, int index, QPoint globalPoint)
{
    // The drag state and the cursor are put back before any test, so each early return below
    // leaves the toolbar ready for the next drag.
    const bool wasDragging = dragging_;
    dragging_ = false;
    if (window_ != nullptr)
        window_->viewport()->unsetCursor();
    if (!wasDragging || !CanDrag(index))
        return;
    canvas::CVisCanvas* canvas = canvas::CVisCanvas::FromWidget(windowAt(globalPoint));
    if (canvas == nullptr || canvas->GetCanvasKind() != TaskViewerKind)
        return;
    const QPoint local = canvas->canvasView()->viewport()->mapFromGlobal(globalPoint);
    // A negative result means that no element lies under the point. The user hears a beep, and
    // nothing is copied.
    if (canvas->ElementFromPoint(local) < 0) {
        ++workbench::beeps;
        QApplication::beep();
        return;
    }
    // The target owns the copy from here on.
    auto* lines = new QStringList(store_->GetList(Button(index)->id));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    canvas->DropAt(HistoryDropKind, lines, flags, local);
    QGuiApplication::restoreOverrideCursor();
}

// --- Clicks -------------------------------------------------------------------------------

bool CWorkbench::lockedOut(int index) const
{
    // While locked_ is set, only the button at engineTarget_ may be used. With the engine waiting
    // for button 4, index 4 gives false and any other true; with locked_ at 0 no button is locked
    // out.
    return locked_ != 0 && engineTarget_ != index;
}

// Shift stands for edit, Ctrl for run. A plain click on a tool with a history asks through the
// menu, whose answer comes back as the same flags, so one path below serves both; a plain click on
// a blank history starts a new request at once.
void CWorkbench::OnButtonClick(unsigned flags, int index)
{
    ForgetHighlight();
    CWorkbenchButton* button = Button(index);
    if (button == nullptr)
        return;
    if (button->kind == ToolButton) {
        if (lockedOut(index))
            return;
        if (button->openTool != nullptr) {
            // An open tool takes the click before any flags are looked at: it is brought to the
            // front, except for Form, where the click has no effect.
            if (button->id != Form)
                button->openTool->Activate();
            return;
        }
        if (!shell::IsBlankList(History(button->id)) && flags == 0) {
            // In a work session the settings that feed the report are edited at once.
            const bool setting = button->id == Define || button->id == Filedef || button->id == Join ||
                                 button->id == Set || button->id == Use;
            flags = workSessionOpen_ && setting ? ui::MK_SHIFT : static_cast<std::uint16_t>(ShowButtonMenu(index));
            // 0 means the menu was left without a choice. ChoiceNew must therefore be non-zero and
            // contain neither the Shift nor the Ctrl bit, or New would be taken for Cancel, Edit
            // or Run.
            if (flags == 0)
                return;
        }
    }
    if (flags & ui::MK_CONTROL) {
        if (lockedOut(index))
            return;
        // Ctrl on a command button does nothing; the return below keeps it from reaching the
        // command branch.
        if (button->kind == ToolButton)
            RunHistory(index);
        return;
    }
    if (button->kind == ToolButton) {
        OpenTool(index, (flags & ui::MK_SHIFT) == 0);
    } else if (button->kind == CommandButton) {
        // Refreshes the greyed flags right before they are tested, because a command's state may
        // have changed since the last Redraw.
        UpdateCommandStates();
        // While the engine holds the toolbar, Run is the one command button that still works.
        if ((locked_ != 0 && index != runButtonIndex_) || button->greyed)
            return;
        // Posted to the main frame, which carries the command out once this click is over.
        if (CShellFrame* frame = qobject_cast<CShellFrame*>(shell::shellFrame())) {
            // The posted call carries only the number, since the button may be deleted before it
            // runs. The frame is looked up again inside for the same reason.
            const int command = button->id;
            QMetaObject::invokeMethod(
                frame,
                [command] {
                    auto* current = qobject_cast<CShellFrame*>(shell::shellFrame());
                    if (current != nullptr && current->router() != nullptr)
                        current->router()->route(command);
                },
                Qt::QueuedConnection);
        }
    }
}

// Returns the choice as mouse flags: MK_SHIFT for Edit, MK_CONTROL for Run, ChoiceNew for New and
// 0 for none. Each action stores its result in menuChoice_ through OnCommand, which is read after
// the popup has ended.
std::int16_t CWorkbench::ShowButtonMenu(int index)
{
    const CWorkbenchButton* button = Button(index);
    if (button == nullptr)
        return 0;
    // Cleared first, because Cancel and Escape store nothing; an earlier choice would otherwise be
    // returned again.
    menuChoice_ = 0;
    QMenu menu(window_);
    menu.setObjectName(QStringLiteral("workbenchButtonMenu"));
    menu.addAction(button->label)->setEnabled(false);
    menu.addSeparator();
    const auto add = [this, &menu](int command, int textId) {
        QAction* action = menu.addAction(shellText(textId));
        action->setData(command);
        QObject::connect(action, &QAction::triggered, &menu,
                         [this, command] { OnCommand(window_, static_cast<std::uintptr_t>(command), 0); });
    };
    if (button->newCommand != 0)
        add(MenuNew, shell::str::ButtonMenuNew);
    if (button->editCommand != 0)
        add(MenuEdit, shell::str::ButtonMenuEdit);
    if (button->runCommand != 0)
        add(MenuRun, shell::str::ButtonMenuRun);
    menu.addSeparator();
    menu.addAction(shellText(shell::str::Cancel))->setData(0);
    // The corner is placed four pixels up and left of the cursor, so the pointer is already inside
    // the menu when it opens.
    shell::TrackPopupAndDispatch(&menu, QCursor::pos() - QPoint(4, 4));
    return menuChoice_;
}

void CWorkbench::OnToolCommand(int commandId)
{
    // The first tool button that knows the command answers it. A command of a button left out by
    // BuildButtons, such as Maintain, finds none and ends in the message below.
    for (int i = 0; i < buttons_.GetSize(); ++i) {
        const CWorkbenchButton* button = Button(i);
        if (button == nullptr || button->kind != ToolButton)
            continue;
        if (commandId == button->runCommand) {
            RunHistory(i);
            return;
        }
        if (commandId == button->editCommand || commandId == button->newCommand) {
            OpenTool(i, commandId == button->newCommand);
            return;
        }
    }
    zolva::ui::messageBox(shellText(shell::str::NoToolButtonForCommand) + shellText(shell::str::FullStop),
                          zolva::ui::MB_OK, shellText(shell::str::WorkbenchBoxCaption));
}

int CWorkbench::FindToolButton(const shell::CShellObject* tool) const
{
    for (int i = 0; i < buttons_.GetSize(); ++i) {
        // The null test is needed because a closed tool's button holds null too: without it, a
        // null argument would match the first closed tool or any separator.
        if (const CWorkbenchButton* button = Button(i);
            button != nullptr && tool != nullptr && button->openTool == tool)
            return i;
    }
    return kNotFound;
}

void CWorkbench::ShowOpenPicture(int index, bool open)
{
    CWorkbenchButton* button = Button(index);
    if (button == nullptr || button->kind != ToolButton)
        return;
    canvas::CVisElement* element = buttons_.GetAt(index);
    // As in UpdateCommandStates, the place has to be carried over by hand, since the new picture
    // starts at (0, 0).
    const QPoint place = element->GetShape()->GetPosition();
    element->SetShape(CreateToolBitmap(button->id, open));
    element->GetShape()->MoveTo(place.x(), place.y());
    Redraw();
}

// Prepares the history, launches the tool on it and marks the button as open. 1 means that a tool
// is open; 0 means none was opened, in which case a waiting engine is released and the history is
// put back.
int CWorkbench::OpenTool(int index, bool isNew)
{
    CWorkbenchButton* button = Button(index);
    if (button == nullptr || button->kind != ToolButton || lockedOut(index))
        return 0;
    QStringList& history = History(button->id);
    // A full copy, needed because the lines below and the launcher change the history in place. It
    // is put back when no tool opens, except for Link when its first line is not empty.
    const QStringList kept = history;
    if (isNew)
        history.clear();
    // The launchers thus receive at least one line, empty if need be, and an edit of an empty
    // history is treated as new.
    if (history.isEmpty()) {
        isNew = true;
        history.append(QString());
    }
    if (button->openTool != nullptr) {
        button->openTool->Activate();
        return 1;
    }
    const QString name = GetName();
    const QString application = GetPath();
    // A new DEFINE in a work session starts on the open report's (or graph's) data.
    if (button->id == Define && workSessionOpen_ && isNew) {
        // Stops at the first open report or graph, even if it names no data. With a source named
        // SALES, the new history becomes "DEFINE FILE SALES" and "END".
        for (int i = 0; i < buttons_.GetSize(); ++i) {
            const CWorkbenchButton* other = Button(i);
            if (other != nullptr && other->openTool != nullptr && (other->id == Report || other->id == Graph)) {
                if (const QString data = other->openTool->GetSourceName(); !data.isEmpty())
                    history = {QStringLiteral("DEFINE FILE ") + data, QStringLiteral("END")};
                break;
            }
        }
    }
    // The launchers take procedure lines in their file form (OEM), as a procedure's chunks
    // come; the history is text, so it goes to them in that form. The form line is the
    // chooser's own text.
    const bool handedAsFileForm = button->id != Form && button->id != Maintain;
    // Changes the stored history itself, not a copy, so it has to be undone below if no tool takes
    // it over.
    if (handedAsFileForm)
        shell::StringArrayAnsiToOem(history);
    shell::CShellObject* tool = nullptr;
    switch (button->id) {
        case Report:
            // The data description a NEW verb named, used by this one launch.
            tool = shell::LaunchReportTool(&history, this, name, application, nullptr,
                                           engineTarget_ == 0 ? newReportFile_ : QString());
            // engineTarget_ is a button index, and 0 is Report, which BuildButtons adds first. The
            // name serves this one launch; kept, it would also turn up in the next report.
            if (engineTarget_ == 0)
                newReportFile_.clear();
            break;
        case Define:
            tool = shell::LaunchDefineEditor(&history, this, name, application, nullptr);
            break;
        // These four kinds share the launcher of chunk kind 4. If there is none, tool stays null
        // and the call ends on the path without a tool.
        case 4:
        case Editor:
        case 19:
        case 20:
            // WYD edits the history itself, not the session file: it is titled by the tool.
            if (const shell::ChunkLauncher launch = shell::LauncherForChunkKind(4, shell::ChunkOpener::Workbench))
                tool = launch(&history, this, button->label, application, nullptr);
            break;
        case Graph:
            tool = shell::LaunchGraphTool(&history, this, name, application, nullptr);
            break;
        case Browse:
            tool = shell::LaunchDataBrowser(&history, this, name, application);
            break;
        case FileTool:
            tool = shell::LaunchFileToolWithPick(&history, this, name, application);
            break;
        case Form:
            // If no form is chosen, tool stays null and the old history comes back below.
            if (ChooseForm(history))
                tool = shell::LaunchFormPainter(&history, this, name, application, nullptr);
            break;
        case Filedef:
            tool = shell::LaunchFiledefTool(&history, this, name, application, nullptr);
            break;
        case Join:
            tool = shell::LaunchJoinEditor(&history, this, name, application, nullptr);
            break;
        case Set:
            tool = shell::LaunchSetTool(&history, this, name, application, nullptr);
            break;
        case Use:
            tool = shell::LaunchUseTool(&history, this, name, application, nullptr);
            break;
        case Let:
            tool = shell::LaunchLetEditor(&history, this, name, application, nullptr);
            break;
        case 14:
        case 15:
            tool = shell::LaunchTaskViewer(&history, this, name, application, nullptr);
            break;
        case Link:
            tool = shell::LaunchScriptTool(&history, this, name, application, nullptr);
            break;
        case Maintain:
            // Maintain has no tool object here: the engine gets the command, and the call then
            // ends on the path without a tool, returning 0 with the button's picture still closed.
            engineLink().KeyboardCommand(QStringLiteral("MPAINT"));
            break;
        default:
            break;
    }
    // Matters for Link, whose changed history can stay when no tool opens; it must be text again
    // by then.
    if (tool == nullptr && handedAsFileForm)
        shell::StringArrayOemToAnsi(history);
    if (tool == nullptr && button->id == FileTool)
        history = QStringList{GetFileName()};
    if (tool != nullptr) {
        // Set before ResetButtons and ShowOpenPicture, so the toolbar already counts the tool as
        // open when they redraw it.
        button->openTool = tool;
        if (button->id == Report || button->id == Graph) {
            if (workSessionOpen_) {
                button->thirdText = workName_;
            } else if (setting(&shell::CShellSettings::GetAdhocView, false)) {
                // In ad hoc view the first report or graph starts a work session.
                workSessionOpen_ = true;
                reparsePending_ = false;
                settingsChanged_ = false;
                workName_.clear();
                savedName_ = GetName();
                // Runs after workSessionOpen_ is set, so it takes the session branch: Report and
                // Graph disappear and the settings tools appear. The histories of the other tools
                // are then cleared, and the session starts with only this request.
                ResetButtons();
                ClearHistories(button->id);
            }
        }
        ShowOpenPicture(index, true);
        return 1;
    }
    // No tool: the engine goes on, and the history the user had comes back.
    ReleaseEngine();
    // The history comes back as it was, an empty one too (no stand-in empty line is kept).
    if (button->id != Link || history.value(0).isEmpty())
        history = kept;
    return 0;
}

// Answers 2 only if something is waiting. With the flag at 0 there is no paused procedure, and the
// flag is left alone.
void CWorkbench::ReleaseEngine()
{
    if (engineLink().GetRunToolFlag() != 0)
        engineLink().SetRunToolFlag(2);
}

// Writes the history to a generated procedure and lets the engine run it, through the paused
// procedure if one waits, else directly. The stored history is not changed, since "-RUN" goes only
// into a copy.
void CWorkbench::RunHistory(int index)
{
    const CWorkbenchButton* button = Button(index);
    if (button == nullptr || button->kind != ToolButton)
        return;
    EngineLink& engine = engineLink();
    if (shell::IsBlankList(History(button->id))) {
        zolva::ui::messageBox(shellText(shell::str::EmptyHistory), zolva::ui::MB_OK, shellText(shell::str::RunCaption));
        // The engine asked for this very button and there is nothing to run, so it is told to go
        // on and the target is given up. A blank history of another button leaves the engine
        // waiting.
        if (engineTarget_ == index && engine.GetRunToolFlag() != 0) {
            engine.SetRunToolFlag(2);
            engineTarget_ = -1;
        }
        return;
    }
    // The tool run procedure: the history as it stands, and "-RUN" for a paused procedure
    // that takes the file over.
    const bool paused = engine.GetRunToolFlag() == 1;
    QStringList lines = History(button->id);
    if (paused)
        lines.append(QStringLiteral("-RUN"));
    const shell::ProcedureFile file =
        shell::writeGeneratedProcedure(paused ? kPausedRunProcedure : kToolRunProcedure, lines);
    if (!file) {
        zolva::ui::messageBox(file.error, zolva::ui::MB_OK | zolva::ui::MB_ICONEXCLAMATION);
        // Without a file a paused procedure would go on waiting, so it is released after the
        // message.
        ReleaseEngine();
        return;
    }
    if (paused) {
        engine.SetRunExecName(file.path);
        // 4 tells the engine that the file comes from the button it asked for, 3 that it comes
        // from another. The name is already set at this point, as in LoadWork.
        engine.SetRunToolFlag(engineTarget_ == index ? 4 : 3);
        return;
    }
    if (setting(&shell::CShellSettings::GetMinOnWinZexRun, false) && window_ != nullptr)
        window_->window()->showMinimized();
    engine.ExecuteZex(file.path, GetPath());
    // Nothing else shows what a Ctrl+click ran: the status bar names the tool and its request.
    QString first;
    // Blank lines at the start are passed over: a history of "" and "  JOIN A" shows "JOIN A".
    // IsBlankList has already ruled out a history without any text.
    for (const QString& line : History(button->id))
        if (!line.trimmed().isEmpty()) {
            first = line.trimmed();
            break;
        }
    if (first.size() > kHistoryLineWidth)
        first = first.left(kHistoryLineWidth - 1) + QChar(0x2026);
    // Both values go in through one call to arg, which replaces them in a single pass, so a "%1"
    // inside the request is shown as it is.
    setStatus(shellText(kRanMessage).arg(button->label, first));
}

// --- Controller slots ---------------------------------------------------------------------

void CWorkbench::OnElementLButtonUp(QWidget*, unsigned nFlags, QPoint, int index)
{
    OnButtonClick(nFlags, index);
}

// The release came where no button is, so the press is given up: the highlight goes and nothing is
// opened or run.
void CWorkbench::OnLButtonUp(QWidget*, unsigned, QPoint)
{
    ForgetHighlight();
}

void CWorkbench::OnElementLButtonDown(QWidget*, unsigned, QPoint, int index)
{
    HighlightButton(index);
}

void CWorkbench::OnElementRButtonDown(QWidget*, unsigned, QPoint point, int index)
{
    // Once the press is over: a menu run inside the press would keep the toolbar's mouse grab.
    if (window_ != nullptr)
        zolva::ui::postCall(window_, [this, index, point] { ShowHistoryInfo(index, point); });
}

// Sliding with the button held moves the highlight along, and the button under the release is the
// one that counts as clicked.
void CWorkbench::OnElementMouseMove(QWidget*, unsigned nFlags, QPoint, int index)
{
    if (nFlags & ui::MK_LBUTTON)
        HighlightButton(index);
}

// Sliding onto an empty part of the toolbar takes the highlight away, and a release there then
// does nothing more.
void CWorkbench::OnMouseMove(QWidget*, unsigned nFlags, QPoint)
{
    if (nFlags & ui::MK_LBUTTON)
        ForgetHighlight();
}

void CWorkbench::OnBeginDrag(QWidget*, unsigned, QPoint, int index)
{
    BeginDrag(index);
}

void CWorkbench::OnEndDrag(QWidget* wnd, unsigned nFlags, QPoint point, int index)
{
    // The point comes in the toolbar's coordinates, but the target is usually another window, so
    // it is turned into a screen point for Drop.
    const QPoint global = window_ != nullptr ? window_->viewport()->mapToGlobal(point) : wnd->mapToGlobal(point);
    Drop(nFlags, index, global);
}

void CWorkbench::OnDragOver(QWidget* wnd, unsigned, QPoint point, int index)
{
    const QPoint global = window_ != nullptr ? window_->viewport()->mapToGlobal(point) : wnd->mapToGlobal(point);
    DragOver(index, global);
}

int CWorkbench::OnDrop(int, void*, unsigned, QPoint, int)
{
    return 1;
}

void CWorkbench::OnClose(QWidget*)
{
    // The toolbar's owner, the main frame, deletes it.
}

int CWorkbench::OnCommand(QWidget* wnd, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Turns a menu choice into the flags a modified click would have brought, so that
    // OnButtonClick treats both alike. Other commands go on to the base controller.
    switch (static_cast<int>(wParam)) {
        case MenuNew:
            menuChoice_ = ChoiceNew;
            return 1;
        case MenuEdit:
            menuChoice_ = static_cast<std::int16_t>(ui::MK_SHIFT);
            return 1;
        case MenuRun:
            menuChoice_ = static_cast<std::int16_t>(ui::MK_CONTROL);
            return 1;
        default:
            return canvas::CVisController::OnCommand(wnd, wParam, lParam);
    }
}

// --- Tool document ------------------------------------------------------------------------

bool CWorkbench::ToolClosing(shell::CShellObject* tool)
{
    return OnToolClosed(tool);
}

void CWorkbench::ToolClosed(shell::CShellObject*)
{
    // The toolbar takes its tools back when they close (ToolClosing).
}

QString CWorkbench::GetPath() const
{
    // The shell's current application goes first; the session file is used only when there is
    // none. The result can be empty, and ExecuteZex and the launchers are then given an empty
    // application.
    if (shell::CShellServices* services = shell::shellServices()) {
        if (QString application = services->GetCurrentApplication(); !application.isEmpty())
            return application;
    }
    // The session's own application only once it exists: the engine cannot take its search
    // paths from a file that is not there, and the tools would not open.
    const QString path = shell::CToolDocument::GetPath();
    return QFile::exists(path) ? path : QString();
}

// Joins the settings histories into one text in the order SET, FILEDEF, USE, JOIN, DEFINE, each
// line ended by a newline. False means no work session, with text untouched, or no settings at
// all, with text emptied.
bool CWorkbench::GetWorkSettings(QString& text)
{
    if (!workSessionOpen_)
        return false;
    text.clear();
    for (int id : {Set, Filedef, Use, Join, Define}) {
        for (int i = 0; i < buttons_.GetSize(); ++i) {
            // An open settings tool may close, so that its changes reach its history.
            if (const CWorkbenchButton* button = Button(i);
                button != nullptr && button->id == id && button->kind == ToolButton && button->openTool != nullptr)
                button->openTool->CanClose();
        }
        // Read only after the open tool was asked to close, so its latest changes are included.
        // The tool's answer is not used, and the tool itself stays open.
        if (const QStringList& history = History(id); !shell::IsBlankList(history)) {
            for (const QString& line : history)
                text += line + QLatin1Char('\n');
        }
    }
    return !text.isEmpty();
}

bool CWorkbench::FlushWorkSettings()
{
    if (!workSessionOpen_)
        return false;
    for (int i = 0; i < buttons_.GetSize(); ++i) {
        const CWorkbenchButton* button = Button(i);
        if (button != nullptr && button->kind == ToolButton && button->openTool != nullptr &&
            (button->id == Define || button->id == Filedef || button->id == Join || button->id == Set ||
             button->id == Use))
            button->openTool->CanClose();
    }
    // Read after the tools were asked, so a change that one of them hands over in its CanClose can
    // still count.
    return settingsChanged_;
}

// --- Shell services -----------------------------------------------------------------------

int CWorkbench::ShowWorkbenchTool(shell::ToolId tool, bool visible)
{
    // Sets the flag without a redraw, so several tools can be switched before one RedrawWorkbench.
    // 0 means the toolbar has no button for the tool.
    return SetButtonVisible(static_cast<int>(tool), visible) ? 1 : 0;
}

void CWorkbench::SetWorkbenchHorizontal(bool horizontal)
{
    // The size has to be settled before docking, since the bar is docked with the size it then
    // has.
    ChooseLayout(horizontal, true);
    // Docked anew: at the top when horizontal, else on the left.
    if (window_ != nullptr) {
        // In a window that is not a docking frame, the toolbar only changes its layout and stays
        // where it is.
        if (auto* frame = dynamic_cast<zolva::ui::CDockFrame*>(window_->window())) {
            frame->UndockBar(window_);
            frame->DockBar(horizontal ? zolva::ui::DOCK_TOP : zolva::ui::DOCK_LEFT, window_);
        }
    }
    Redraw();
}

int CWorkbench::RedrawWorkbench()
{
    Redraw();
    return 1;
}

int CWorkbench::InsertWorkbenchButton(int index, int commandId, int bitmapId, const QString& text)
{
    InsertButton(index, commandId, static_cast<unsigned>(bitmapId), text);
    return 1;
}

int CWorkbench::DeleteWorkbenchButton(int index)
{
    // An index without a button changes nothing, and the result is 1 in that case too.
    DeleteButton(index);
    return 1;
}

int CWorkbench::DeleteWorkbenchCommandButton(int commandId)
{
    for (int i = 0; i < buttons_.GetSize(); ++i) {
        const CWorkbenchButton* button = Button(i);
        // The kind is tested as well, so a tool button whose id happens to equal the command is
        // never removed. Only the first match goes; a command inserted twice needs two calls.
        if (button != nullptr && button->kind == CommandButton && button->id == commandId) {
            DeleteButton(i);
            return 1;
        }
    }
    return 0;
}

int CWorkbench::GetWorkbenchInsertIndex()
{
    return GetInsertIndex();
}

int CWorkbench::ResetWorkbenchButtons()
{
    ResetButtons();
    return 1;
}

int CWorkbench::ClearWorkbenchHistory()
{
    // Clears without asking, unlike ClearWork, and reaches only the histories that ClearHistories
    // names.
    ClearHistories(0);
    return 1;
}

}  // namespace zolva::workbench
