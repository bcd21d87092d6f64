// The command tools' frame: page, sizing, activation, run and the close protocol.
#include "tools/command_tool_frame.h"

#include "platform/engineif/czolva.h"
#include "platform/ui/message_box.h"
#include "platform/ui/posted.h"
#include "shell/frame_services.h"
#include "shell/shell_ids.h"
#include "shell/shell_settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMdiArea>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStyle>

namespace zolva::tools {

using zolva::shell::shellFrame;
using zolva::shell::shellSettings;

namespace ui = zolva::ui;
namespace cmd = zolva::shell::cmd;

namespace {

// The handler sits in a function-local static, built on first use, and comes back by reference so
// that setRunHandler can swap it in place. It is empty until someone sets it, and Run takes an
// empty handler as the sign to call the engine.
CCommandToolWnd::RunHandler& runHandler()
{
    static CCommandToolWnd::RunHandler handler;
    return handler;
}

int& beeps()
{
    static int count = 0;
    return count;
}

// The second Run command of the tool menus.
constexpr int kRunAgain = 20893;

}  // namespace

void ToolBeep()
{
    ++beeps();
    QApplication::beep();
}

int toolBeepCount()
{
    return beeps();
}

// --- Page ---------------------------------------------------------------------------------

CCommandToolPage::CCommandToolPage(CCommandToolWnd* frame, std::uint32_t helpContext)
    : CModelessHelpDialog(helpContext),
      frame_(frame)
{
}

CCommandToolPage::~CCommandToolPage() = default;

// Qt::Widget embeds the dialog in its parent instead of opening it as a window of its own.
// OnInitDialog runs before show, so a page that sizes itself there has its final size by the time
// fitAroundPage reads it.
bool CCommandToolPage::CreatePage(unsigned dialogId, QWidget* parent)
{
    setObjectName(QString::number(dialogId));
    setParent(parent, Qt::Widget);
    move(0, 0);
    OnInitDialog();
    exists_ = true;
    show();
    return true;
}

// --- Frame --------------------------------------------------------------------------------

CCommandToolWnd::CCommandToolWnd(const CommandToolShape& shape, QStringList* lines, CToolDocument* owner,
                                 const QString& procedure, const QString& application, CCommentChunk* chunk)
    : CToolComment(lines, owner, chunk),
      shape_(shape),
      lines_(lines),
      procedure_(procedure),
      application_(application)
{
    // An accepted close deletes the window, so tools have to be created with new, and a pointer to
    // one must not be kept past its close.
    setAttribute(Qt::WA_DeleteOnClose);
    SetHelpContext(shape.helpContext);
}

CCommandToolWnd::~CCommandToolWnd()
{
    // Qt would drop this connection only in the QObject destructor, after this class's members are
    // gone. Cutting it here keeps a late activation signal from running onActivated on a
    // half-destroyed window.
    disconnect(activation_);
}

// No space is added after the prefix, so callers supply their own. With "DEFINE FILE CAR ",
// "/p/sales.fex" and "/p/main.app" the title is "DEFINE FILE CAR ZolExec sales Application main".
// Just the last extension is cut: "a.b.fex" gives "a.b".
QString CCommandToolWnd::ToolTitle(const QString& prefix, const QString& procedure, const QString& application)
{
    if (adhocView())
        return prefix.trimmed();
    return prefix + QStringLiteral("ZolExec ") + QFileInfo(procedure).completeBaseName() +
           QStringLiteral(" Application ") + QFileInfo(application).completeBaseName();
}

bool CCommandToolWnd::adhocView()
{
    return shellSettings() != nullptr && shellSettings()->GetAdhocView() != 0;
}

bool CCommandToolWnd::createTool(const QString& title, QMdiArea* area)
{
    if (area == nullptr && shellFrame() != nullptr)
        area = shellFrame()->mdiArea();
    if (area == nullptr)
        return false;
    client_ = new QWidget(this);
    // The client area's resizes, not the frame's, drive growPage. The filter is in place before
    // the page exists, which is why growPage has to accept a null page.
    client_->installEventFilter(this);
    setWidget(client_);
    page_ = makePage();
    if (page_ == nullptr || !page_->CreatePage(shape_.pageId, client_)) {
        delete page_;
        // The other methods test page_ for null before using it, so it must not be left pointing
        // at the deleted page.
        page_ = nullptr;
        return false;
    }
    if (!shape_.icon.isEmpty())
        setWindowIcon(QIcon(shape_.icon));
    // The area reports whichever window is active now, or null for none, so a switch to any other
    // window reaches this tool as a deactivation. Connecting before Create means that an
    // activation signalled during creation is not missed.
    activation_ = connect(area, &QMdiArea::subWindowActivated, this,
                          [this](QMdiSubWindow* window) { onActivated(window == this); });
    if (!Create(title, QRect(), area, false))
        return false;
    setWindowTitle(title);
    if (shape_.fitAroundPage)
        fitAroundPage();
    else if (shape_.startClient.isValid())
        resize(shape_.startClient + (size() - client_->size()));
    growPage();
    created_ = true;
    return true;
}

// Centres the frame by the page's size, then adds the decoration to the outer size. In a 1000x700
// area with a 600x400 page and 30 pixels of caption and borders, left is 200 and top is 150, or
// 135 with centreAboveCaption. A page larger than the area gets 0, which keeps its top left corner
// in view.
void CCommandToolWnd::fitAroundPage()
{
    // The frame's decoration: what the sub-window adds around its client area.
    ensurePolished();
    const QSize pageSize = page_->size();
    const QMargins margins = contentsMargins();
    int captionAndBorder =
        style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + margins.top() + margins.bottom();
    const int border = margins.left() + margins.right();
    const QSize area = mdiArea() != nullptr ? mdiArea()->viewport()->size() : QSize();
    const int mw = area.width();
    const int h = shape_.centreAboveCaption ? area.height() - captionAndBorder : area.height();
    const int left = mw < pageSize.width() ? 0 : (mw - pageSize.width()) / 2;
    const int top = h < pageSize.height() ? 0 : (h - pageSize.height()) / 2;
    setGeometry(left, top, pageSize.width() + border, pageSize.height() + captionAndBorder);
    page_->move(0, 0);
}

void CCommandToolWnd::growPage()
{
    if (page_ == nullptr || client_ == nullptr || isMinimized())
        return;
    const QSize clientSize = client_->size();
    // In this mode the page follows the client area both ways but stops at the minimum: a 300x200
    // minimum in a 250x400 client gives 300x400. A default QSize is invalid and so selects the
    // other mode.
    if (shape_.minimumPage.isValid() && !shape_.fitAroundPage) {
        page_->setGeometry(0, 0, std::max(clientSize.width(), shape_.minimumPage.width()),
                           std::max(clientSize.height(), shape_.minimumPage.height()));
        return;
    }
    // The page only grows: it keeps its size inside a client area smaller than it.
    if (page_->width() < clientSize.width() || page_->height() < clientSize.height())
        page_->setGeometry(0, 0, clientSize.width(), clientSize.height());
}

bool CCommandToolWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize)
        growPage();
    // The resize is only observed here; it still goes on to the base class and the client widget.
    return CSavedPosMDIChild::eventFilter(watched, event);
}

// Acts on changes of state. A repeated activation just reports the focus again, and a repeated
// deactivation does nothing, so the menu is not rebuilt each time the area signals.
void CCommandToolWnd::onActivated(bool active)
{
    if (active == active_) {
        if (active)
            gainedFocus();
        return;
    }
    active_ = active;
    // A tool may be opened in an area other than the main frame's. The main frame's menu is then
    // left alone.
    const bool inFrame = shellFrame() != nullptr && shellFrame()->mdiArea() == mdiArea();
    if (active) {
        ActivateHelpContext();
        if (inFrame) {
            if (auto menu = toolMenu()) {
                // The raw pointer has to be taken before the move, which empties menu. ownMenu_
                // does not own the bar and turns null when the bar is deleted.
                ownMenu_ = menu.get();
                shellFrame()->SetToolMenu(std::move(menu), 1);
            }
        }
        gainedFocus();
    } else if (inFrame && ownMenu_ != nullptr) {
        // The window that is active now may put its own menu in, before or after this: the
        // shared menu replaces this tool's only while its menu is still the frame's.
        ui::postCall(shellFrame(), [menu = ownMenu_] {
            // A bar that another window replaced is taken off its frame (and deleted later).
            const auto* frame = menu != nullptr ? qobject_cast<QMainWindow*>(menu->parentWidget()) : nullptr;
            // This runs later, perhaps after the tool is gone, so the call captures the guarded
            // menu pointer and not the window.
            if (frame == nullptr || frame->menuWidget() != menu)
                return;
            if (shellFrame() != nullptr && shellFrame()->mdiArea()->activeSubWindow() != nullptr)
                shellFrame()->SetToolMenu(BuildSharedToolMenu(), 1);
        });
    }
    ActivateComments(active, active ? static_cast<QWidget*>(this) : mdiArea() ? mdiArea()->activeSubWindow() : nullptr);
}

// --- Slots --------------------------------------------------------------------------------

bool CCommandToolWnd::IsModified()
{
    // This reports lines already written back, not edits still waiting on the page; those are
    // requestChanged's business.
    return page_ != nullptr && page_->written;
}

void CCommandToolWnd::Close()
{
    finishClose();
}

void CCommandToolWnd::Activate()
{
    showNormal();
    raise();
    if (mdiArea() != nullptr)
        mdiArea()->setActiveSubWindow(this);
}

// Yes writes the lines into the opener's request at once, although the window stays open.
bool CCommandToolWnd::CanClose()
{
    return askAndWrite(CloseMode::Exit);
}

bool CCommandToolWnd::Open()
{
    return created_;
}

// --- Run and close ------------------------------------------------------------------------

CCommandToolWnd::RunHandler CCommandToolWnd::setRunHandler(RunHandler handler)
{
    return std::exchange(runHandler(), std::move(handler));
}

void CCommandToolWnd::Run()
{
    // The edit still in a control must be stored first, or runLines would build its lines without
    // it. A run leaves the opener's request lines untouched.
    takePendingEdit();
    const QStringList lines = runLines();
    if (runHandler())
        runHandler()(lines, application_);
    else
        zolva::engineif::CZOLVA().EXECUTEZEXFROMARRAY(lines, application_);
}

bool CCommandToolWnd::requestChanged()
{
    return page_ != nullptr && page_->changed;
}

void CCommandToolWnd::afterAnswer(int answer)
{
    if (page_ == nullptr)
        return;
    if (answer == ui::IDYES)
        page_->written = true;
}

// Returns true when the close may go on, which covers Yes, No and nothing to ask. Silent skips the
// pending edit as well as the question, so nothing is written back.
bool CCommandToolWnd::askAndWrite(CloseMode mode)
{
    if (mode == CloseMode::Silent)
        return true;
    takePendingEdit();
    const bool own = requestChanged();
    if (!own && !IsCommentChanged())
        return true;
    if (shape_.raiseBeforeAsk)
        Activate();
    const unsigned box = mode == CloseMode::Window ? shape_.closeBoxOnWindowClose : ui::MB_YESNOCANCEL;
    // Without an owner there is nobody to ask; the answer counts as No and the close goes on
    // without writing.
    const int answer = owner() != nullptr ? owner()->Confirm(shape_.kind, this, this, box) : ui::IDNO;
    if (shape_.raiseAfterAsk && own)
        Activate();
    // This comes before the Cancel test on purpose: for such a tool a change to the comments alone
    // neither stops the close nor rewrites the request.
    if (!own && shape_.closeAnywayForComments)
        return true;
    if (answer == ui::IDCANCEL)
        return false;
    if (answer == ui::IDYES && lines_ != nullptr) {
        // The new text is gathered before the list is cleared, so a requestText that reads the old
        // lines still finds them. The opener's own list object is refilled, which keeps its
        // pointer good.
        const QStringList text = requestText();
        lines_->clear();
        lines_->append(text);
    }
    afterAnswer(answer);
    return true;
}

bool CCommandToolWnd::finishClose()
{
    if (closing_)
        return true;
    if (owner() != nullptr && !owner()->ToolClosing(this))
        return false;
    // Set before close(), so that closeEvent lets the window go without asking the user and the
    // owner a second time.
    closing_ = true;
    close();
    return true;
}

bool CCommandToolWnd::CloseTool(CloseMode mode)
{
    if (!askAndWrite(mode))
        return false;
    return finishClose();
}

// The event is refused first and accepted only after the tool, the user and the owner have all
// agreed, so each early return leaves the window open.
void CCommandToolWnd::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        CSavedPosMDIChild::closeEvent(event);
        return;
    }
    event->ignore();
    if (ignoreWindowClose())
        return;
    if (!askAndWrite(CloseMode::Window))
        return;
    if (owner() != nullptr && !owner()->ToolClosing(this))
        return;
    closing_ = true;
    event->accept();
    CSavedPosMDIChild::closeEvent(event);
}

bool CCommandToolWnd::onCommand(int id)
{
    switch (id) {
        case cmd::Run:
        case kRunAgain:
            Run();
            return true;
        case cmd::Exit:
            // The command counts as handled even when the user cancels and the window stays.
            CloseTool(CloseMode::Exit);
            return true;
        default:
            return false;
    }
}

bool CCommandToolWnd::onUpdateCommand(ui::CommandUpdate& update)
{
    if (update.id == cmd::Run || update.id == kRunAgain || update.id == cmd::Exit) {
        update.enabled = true;
        update.handled = true;
        return true;
    }
    return false;
}

// --- The shared tool menu -----------------------------------------------------------------

std::unique_ptr<QMenuBar> BuildSharedToolMenu()
{
    auto bar = std::make_unique<QMenuBar>();
    struct Item {
        int id;
        const char* text;
    };
    // An id of 0 stands for a separator, so no real command in these tables may have that id.
    const auto fill = [](QMenu* menu, std::initializer_list<Item> items) {
        for (const Item& item : items) {
            if (item.id == 0)
                menu->addSeparator();
            else
                menu->addAction(ui::commandAction(item.id, QString::fromUtf8(item.text), menu));
        }
    };
    fill(bar->addMenu(QStringLiteral("&File")), {{cmd::Run, "&Run"},
                                                 {0, ""},
                                                 {cmd::Break, "&Break..."},
                                                 {0, ""},
                                                 {cmd::Print, "&Print"},
                                                 {cmd::PrintSetup, "P&rint Setup..."},
                                                 {0, ""},
                                                 {cmd::Exit, "E&xit"}});
    fill(bar->addMenu(QStringLiteral("&Window")), {{cmd::Tile, "&Tile"},
                                                   {cmd::Cascade, "&Cascade"},
                                                   {cmd::ViewComment, "&View Comment"},
                                                   {0, ""},
                                                   {cmd::Options, "&Options..."}});
    fill(bar->addMenu(QStringLiteral("&Help")),
         {{cmd::HelpContents, "&Contents"}, {0, ""}, {cmd::HelpUsing, "&Using Help"}, {0, ""}, {cmd::About, "&About"}});
    return bar;
}

}  // namespace zolva::tools
