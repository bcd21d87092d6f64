// The main frame: creation, the shell's menus and their enable rules, the
// status bar, the engine command interpreter, the commands that run
// generated procedures and those that open WYD windows.
#include "shell/workbench/shell_frame.h"
#include "shell/about_dialog.h"
#include "shell/options_dialog.h"

#include "shell/command_dialogs.h"
#include "shell/comment_view.h"
#include "shell/generated_procedure.h"
#include "shell/output_wnd.h"
#include "shell/shell_ids.h"
#include "shell/shell_object.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"
#include "shell/tool_launchers.h"
#include "shell/workbench/workbench.h"
#include "shell/workbench/workbench_wnd.h"
#include "tools/graph_output.h"

#include "platform/engineif/czolva.h"
#include "platform/engineif/report_window.h"
#include "platform/ui/help.h"
#include "platform/ui/message_box.h"
#include "platform/ui/posted.h"
#include "platform/ui/strings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>

namespace zolva::workbench {

using namespace zolva::shell;
using zolva::engineif::CZOLVA;

namespace {

// One menu entry: a command, a separator (id 0, no text) or a popup (items).
struct MenuEntry {
    int id = 0;
    const char* text = nullptr;
    std::initializer_list<MenuEntry> items = {};
};

void fillMenu(QMenu* menu, std::initializer_list<MenuEntry> entries)
{
    for (const MenuEntry& entry : entries) {
        if (entry.text == nullptr) {
            menu->addSeparator();
        } else if (entry.items.size() != 0) {
            fillMenu(menu->addMenu(QString::fromUtf8(entry.text)), entry.items);
        } else {
            menu->addAction(ui::commandAction(entry.id, QString::fromUtf8(entry.text), menu));
        }
    }
}

const MenuEntry kSeparator{};

// The Edit, Run and New entries of a tool's popup in the Command menus.
#define ZOLVA_TOOL_POPUP(title, edit, run, newId) \
    MenuEntry                                     \
    {                                             \
        0, title,                                 \
        {                                         \
            {edit, "&Edit..."}, {run, "&Run"},    \
            {                                     \
                newId, "&New..."                  \
            }                                     \
        }                                         \
    }

// The main frame's own menu "ZOLSHELL".
void buildShellMenu(QMenuBar* bar)
{
    fillMenu(bar->addMenu(QStringLiteral("&File")), {{cmd::NewProcedure, "&New"},
                                                     {shell::cmd::EditFile, "&Open..."},
                                                     kSeparator,
                                                     {cmd::Run, "R&un"},
                                                     kSeparator,
                                                     {cmd::Break, "&Break..."},
                                                     kSeparator,
                                                     {cmd::Print, "&Print"},
                                                     {cmd::PrintSetup, "P&rint Setup... "},
                                                     kSeparator,
                                                     {cmd::Exit, "E&xit    Alt+F4"}});
    fillMenu(bar->addMenu(QStringLiteral("&View")), {{cmd::OutputWindow, "&Output Window"}});
    fillMenu(bar->addMenu(QStringLiteral("&Window")), {{cmd::Tile, "&Tile"},
                                                       {cmd::Cascade, "&Cascade"},
                                                       {cmd::ViewComment, "&View Comment"},
                                                       kSeparator,
                                                       {cmd::Options, "&Options..."}});
    fillMenu(bar->addMenu(QStringLiteral("&Help")), {{cmd::HelpContents, "&Contents"},
                                                     kSeparator,
                                                     {cmd::HelpUsing, "&Using Help"},
                                                     kSeparator,
                                                     {cmd::About, "&About"}});
}

// The Output window's menu "OUTPUT": its Edit popup, and the shell's and the
// tools' commands in the others, as the Application Manager's menu has them.
void buildOutputMenu(QMenuBar* bar)
{
    fillMenu(bar->addMenu(QStringLiteral("&File")), {{cmd::NewProcedure, "&New"},
                                                     {shell::cmd::EditFile, "&Open..."},
                                                     kSeparator,
                                                     {cmd::Run, "&Run"},
                                                     kSeparator,
                                                     {cmd::Break, "&Break..."},
                                                     kSeparator,
                                                     {cmd::SaveWork, "&Save work as..."},
                                                     {cmd::ClearWork, "&Clear work... "},
                                                     kSeparator,
                                                     {cmd::PrintSetup, "&Print Setup... "},
                                                     kSeparator,
                                                     {cmd::Exit, "E&xit    Alt+F4"}});
    fillMenu(bar->addMenu(QStringLiteral("&Edit")), {{cmd::Copy, "&Copy"}, kSeparator, {cmd::Clear, "C&lear"}});
    fillMenu(
        bar->addMenu(QStringLiteral("&Command")),
        {ZOLVA_TOOL_POPUP("&Report", shell::cmd::ReportEdit, shell::cmd::ReportRun, shell::cmd::ReportNew),
         ZOLVA_TOOL_POPUP("&Graph", shell::cmd::GraphEdit, shell::cmd::GraphRun, shell::cmd::GraphNew),
         ZOLVA_TOOL_POPUP("&Form", shell::cmd::FormEdit, shell::cmd::FormRun, shell::cmd::FormNew),
         kSeparator,
         ZOLVA_TOOL_POPUP("&Join", shell::cmd::JoinEdit, shell::cmd::JoinRun, shell::cmd::JoinNew),
         ZOLVA_TOOL_POPUP("&Define", shell::cmd::DefineEdit, shell::cmd::DefineRun, shell::cmd::DefineNew),
         ZOLVA_TOOL_POPUP("&Maintain", shell::cmd::MaintainEdit, shell::cmd::MaintainRun, shell::cmd::MaintainNew),
         {0,
          "&Settings",
          {ZOLVA_TOOL_POPUP("&SET", shell::cmd::SetEdit, shell::cmd::SetRun, shell::cmd::SetNew),
           ZOLVA_TOOL_POPUP("&LET", shell::cmd::LetEdit, shell::cmd::LetRun, shell::cmd::LetNew),
           ZOLVA_TOOL_POPUP("&USE", shell::cmd::UseEdit, shell::cmd::UseRun, shell::cmd::UseNew),
           ZOLVA_TOOL_POPUP("&FILEDEF", shell::cmd::FiledefEdit, shell::cmd::FiledefRun, shell::cmd::FiledefNew)}},
         {0, "F&iletool", {{shell::cmd::FileToolEdit, "&Edit..."}, {shell::cmd::FileToolNew, "&New..."}}},
         kSeparator,
         {0, "&Utilities", {{cmd::Rebuild, "&Rebuild..."}, {cmd::Import, "&Import..."}, {cmd::Query, "&Query..."}}},
         kSeparator,
         {cmd::Communications, "&Communications ..."},
         kSeparator,
         {cmd::Password, "&Password..."},
         {cmd::Servers, "Ser&vers..."},
         kSeparator,
         {cmd::Wyd, "&WYD..."},
         {cmd::WydLast, "WYD &last"},
         kSeparator,
         {cmd::Exec, "&Exec..."},
         {cmd::RemoteExec, "Remote E&xec..."},
         kSeparator,
         {0,
          "&Analysis",
          {{cmd::Import, "&Import..."}, {cmd::Statistics, "&Statistics..."}, {cmd::Wingraf, "&Wingraf..."}}}});
    fillMenu(bar->addMenu(QStringLiteral("&Window")), {{cmd::Tile, "&Tile"},
                                                       {cmd::Cascade, "&Cascade"},
                                                       {cmd::ViewComment, "&View Comment"},
                                                       kSeparator,
                                                       {cmd::Options, "&Options..."},
                                                       kSeparator,
                                                       {cmd::OutputWindow, "O&utput Window"},
                                                       {cmd::ZolvaSession, "&ZOLVA Session"}});
    fillMenu(bar->addMenu(QStringLiteral("&Help")), {{cmd::HelpContents, "&Contents"},
                                                     kSeparator,
                                                     {cmd::HelpUsing, "&Using Help"},
                                                     kSeparator,
                                                     {cmd::About, "&About"}});
}

#undef ZOLVA_TOOL_POPUP

// Commands that open a tool or dialog this build does not have: greyed.
bool isAbsentTool(int id)
{
    switch (id) {
        default:
            return false;
    }
}

// Hands the application's events to a test (the frame's dialog F1 key).
class KeyFilter : public QObject {
public:
    KeyFilter(QObject* parent, std::function<bool(QObject*, QEvent*)> test) : QObject(parent), test_(std::move(test)) {}

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override { return test_(receiver, event); }

private:
    std::function<bool(QObject*, QEvent*)> test_;
};

// The status bar: a grey rectangle under the whole bar (2), the engine
// state (6) and the status message (1).
constexpr int kStatusBarTemplate = 14102;

void registerStatusBarTemplate()
{
    constexpr std::uint32_t child = ui::WS_CHILD | ui::WS_VISIBLE;
    ui::BarTemplate bar;
    bar.x = 6, bar.y = 134, bar.cx = 635, bar.cy = 16;
    bar.items = {
        {0, 0, 2000, 16, 2, child | ui::SS_GRAYRECT, ui::kClassStatic, QString()},
        {8, 4, 40, 8, 6, child | ui::SS_LEFT, ui::kClassStatic, QStringLiteral("Engine")},
        {50, 4, 530, 8, 1, child | ui::SS_LEFT, ui::kClassStatic, QStringLiteral("Status")},
    };
    ui::registerBarTemplate(kStatusBarTemplate, std::move(bar));
}

// Every status-bar control starts with an empty text.
class StatusBarItemHandler : public ui::CBarItemHandler {
public:
    QString GetInitialText(int, const QString&) override { return QString(); }
};

}  // namespace

CShellFrame::CShellFrame(ui::CommandTarget* application) : dialogs_(std::make_unique<CommandDialogs>())
{
    registerShellStrings();
    settings_ = std::make_unique<shell::CShellSettings>("ZAVIZE.INI");
    shell::setShellSettings(settings_.get());

    // F1 anywhere is the help command; the accelerator stays whatever menu is in.
    QAction* help = ui::commandAction(cmd::Help, QStringLiteral("Help"), this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::ApplicationShortcut);
    addAction(help);
    // Ctrl+F4 closes the active window, whichever it is, as on every desktop;
    // the children's system menus only name the key (see onSubWindowActivated).
    auto* closeWindow = new QAction(QStringLiteral("Close Window"), this);
    closeWindow->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)});
    connect(closeWindow, &QAction::triggered, this, [this] {
        if (QMdiSubWindow* child = mdiArea_ != nullptr ? mdiArea_->currentSubWindow() : nullptr)
            child->close();
    });
    addAction(closeWindow);

    placeFromSettings();
    setCaption();

    // The status bar from template 14102, every control starting empty,
    // docked at the bottom; the MDI client takes what the bars leave.
    registerStatusBarTemplate();
    statusHandler_ = std::make_unique<StatusBarItemHandler>();
    statusBar_ = std::make_unique<ui::CTemplateBar>(statusHandler_.get());
    statusBar_->Create(kStatusBarTemplate, dockArea(), ui::DOCK_NONE);
    engineState_ = dynamic_cast<QLabel*>(statusBar_->control(6));
    statusMessage_ = dynamic_cast<QLabel*>(statusBar_->control(1));
    DockBar(ui::DOCK_BOTTOM, statusBar_.get());
    fitEngineStateField();
    // The engine's state shows from the start, not only after its first change.
    engineState_->setText(shellText(CZOLVA().GETBUSYFLAG() != 0 ? str::EngineActive : str::EngineIdle));

    // The workbench toolbar, docked at the top (Hmenu) or on the left.
    workbench_ = std::make_unique<CWorkbench>(settings_->GetHmenu() != 0, dockArea());
    if (workbench_->window() != nullptr)
        DockBar(settings_->GetHmenu() != 0 ? ui::DOCK_TOP : ui::DOCK_LEFT, workbench_->window());
    if (shell::CShellServices* services = shell::shellServices())
        services->SetWorkbench(workbench_.get());

    CreateMDIClient();
    mdiArea_ = mdiClient();

    router_ = new ui::CommandRouter(this, mdiArea_, application, this);
    if (workbench_)
        workbench_->UpdateCommandStates();
    // In a dialog F1 is the frame's help at the dialog's context; elsewhere
    // command 17005 goes through the chain, where an active WYD window takes
    // it as its word help.
    connect(help, &QAction::triggered, this, [this] {
        if (qobject_cast<QDialog*>(QApplication::activeWindow()) != nullptr)
            showHelpForContext();
        else
            router_->route(cmd::Help);
    });
    installDialogHelpKey();
    installMenu(false);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &CShellFrame::onSubWindowActivated);
    // The MDI area tells nothing when the active child goes while the frame is not the active
    // window (as under a message box, or when the desktop has the keyboard elsewhere): a child
    // that goes is followed up here once it is gone.
    // A child that closes while active hands the activation to the child used before it; the MDI
    // area on its own would take the next one made (the manager, which the user did not ask for).
    // The area's own activation order stays that of creation: ordered by use, Tile would move
    // the windows round at every click.
    closeWatch_ = new KeyFilter(this, [this](QObject* receiver, QEvent* event) {
        if (event->type() != QEvent::Close || receiver != mdiArea_->activeSubWindow())
            return false;
        heir_ = nullptr;
        for (auto it = usedOrder_.rbegin(); it != usedOrder_.rend() && heir_ == nullptr; ++it)
            if (*it != nullptr && *it != receiver && !(*it)->isHidden())
                heir_ = *it;
        // A close that was refused (a question cancelled) leaves no heir behind.
        ui::postCall(this, [this] { heir_ = nullptr; });
        return false;
    });
    mdiArea_->viewport()->installEventFilter(new KeyFilter(this, [this](QObject* receiver, QEvent* event) {
        if (event->type() == QEvent::ChildRemoved && receiver == mdiArea_->viewport())
            ui::postCall(this, [this] { onSubWindowGone(); });
        return false;
    }));

    // The workbench's own icon on its windows and dialogs, not the toolkit's.
    const QIcon icon(QStringLiteral(":/zolva/workbench.png"));
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
    ui::setMessageBoxOwner(this);
    ui::setMessageBoxTitle(shellText(str::FrameCaption));
    if (settings_->GetShowOutput() != 0)
        createOutputWindow(true);

    engineif::REGISTERSHELLWINDOW(this);
    // The engine has no editor of its own: what it asks to edit opens in WYD.
    engineif::setEditorOpener([](const QString& path) { return shell::OpenTextWindow(path, nullptr) != nullptr; });
}

CShellFrame::~CShellFrame()
{
    // The children go with the frame: no menu exchange on the way.
    disconnect(mdiArea_, nullptr, this, nullptr);
    engineif::REGISTERSHELLWINDOW(nullptr);
    engineif::setEditorOpener({});
    // The WYD windows and the Comment View go while the settings still
    // exist (each writes its own when it goes).
    shell::ResetCommentView();
    for (QMdiSubWindow* child : mdiArea_->subWindowList()) {
        if (const auto* tool = dynamic_cast<shell::CShellObject*>(child); tool != nullptr && tool->IsTextWindow())
            delete child;
    }
    // The manager stores the last application in the settings as it goes.
    appManager_.reset();
    // The toolbar goes while the settings exist; it saves the session file.
    if (shell::CShellServices* services = shell::shellServices();
        services != nullptr && workbench_ != nullptr && services->workbench() == workbench_.get())
        services->SetWorkbench(nullptr);
    workbench_.reset();
    // Deleting the settings object saves them.
    shell::setShellSettings(nullptr);
    settings_.reset();
    delete output_;
    withdraw();
}

void CShellFrame::setCommandDialogs(std::unique_ptr<CommandDialogs> dialogs)
{
    dialogs_ = dialogs ? std::move(dialogs) : std::make_unique<CommandDialogs>();
    // The Query and Servers buttons follow the dialogs that exist now.
    if (workbench_)
        workbench_->UpdateCommandStates();
}

// --- Window placement and caption -------------------------------------------------

void CShellFrame::placeFromSettings()
{
    placing_ = true;
    QRect saved;
    if (settings_->GetMainWindowPos(saved) != 0 && saved.width() > 0 && saved.height() > 0) {
        // A place that lies partly or wholly off the screen (negative, another
        // monitor's, larger than the screen) is brought wholly onto it.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            saved = ClampToArea(saved, screen->availableGeometry());
        resize(saved.size());
        move(saved.topLeft());
    } else {
        resize(800, 600);
    }
    placing_ = false;
}

void CShellFrame::fitEngineStateField()
{
    // The template's field is too narrow for "Engine Ready" in most fonts: it
    // grows to its longest text and the message field moves along.
    if (engineState_ == nullptr || statusMessage_ == nullptr)
        return;
    const QFontMetrics metrics(engineState_->font());
    const int wanted = std::max(metrics.horizontalAdvance(shellText(str::EngineActive)),
                                metrics.horizontalAdvance(shellText(str::EngineIdle))) +
                       metrics.averageCharWidth();
    QRect state = engineState_->geometry();
    if (state.width() >= wanted)
        return;
    const int gap = statusMessage_->geometry().left() - state.right();
    state.setWidth(wanted);
    engineState_->setGeometry(state);
    QRect message = statusMessage_->geometry();
    message.moveLeft(state.right() + std::max(gap, metrics.averageCharWidth()));
    statusMessage_->setGeometry(message);
}

void CShellFrame::setCaption()
{
    const int mode = settings_->GetAdhocView() != 0 ? str::AdhocViewCaption : str::ApplicationViewCaption;
    setWindowTitle(shellText(str::FrameCaption) + shellText(mode));
}

void CShellFrame::recordPosition()
{
    if (!placing_ && settings_)
        settings_->SaveMainWindowPos(this);
}

void CShellFrame::recordNormalPosition()
{
    // A frame closed maximised or minimised keeps the place it had when shown
    // normally (the window system may report the maximised size before the state).
    if (!settings_ || !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect normal = normalGeometry();
    if (normal.isValid())
        settings_->SaveMainWindowRect(QRect(normal.topLeft() - (geometry().topLeft() - pos()), normal.size()));
}

void CShellFrame::moveEvent(QMoveEvent* event)
{
    CDockFrame::moveEvent(event);
    recordPosition();
}

void CShellFrame::resizeEvent(QResizeEvent* event)
{
    CDockFrame::resizeEvent(event);
    recordPosition();
    if (appManager_)
        appManager_->FitFirstRect();
}

void CShellFrame::ShowWithCommand(int showCommand)
{
    switch (showCommand) {
        case SW_HIDE:
            hide();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            showMinimized();
            break;
        case SW_SHOWMINNOACTIVE:
            setAttribute(Qt::WA_ShowWithoutActivating, true);
            showMinimized();
            setAttribute(Qt::WA_ShowWithoutActivating, false);
            break;
        case SW_SHOWMAXIMIZED:
            showMaximized();
            break;
        case SW_SHOWNORMAL:
            showNormal();
            break;
        default:
            show();
            break;
    }
}

// --- Menus ------------------------------------------------------------------------

void CShellFrame::installMenu(bool outputMenu)
{
    // A new menu bar each time; the one that was in goes with it.
    auto* bar = new QMenuBar(this);
    if (outputMenu)
        buildOutputMenu(bar);
    else
        buildShellMenu(bar);
    // The window menu: the third popup of "ZOLSHELL", the fourth of "OUTPUT".
    putMenuBar(bar, outputMenu ? 3 : 2, outputMenu ? MenuKind::Output : MenuKind::Shell);
}

void CShellFrame::SetToolMenu(std::unique_ptr<QMenuBar> bar, int windowPopup)
{
    if (!bar)
        return;
    QMenuBar* taken = bar.release();
    taken->setParent(this);
    putMenuBar(taken, windowPopup, MenuKind::Tool);
}

void CShellFrame::InstallShellMenu()
{
    installMenu(false);
}

void CShellFrame::putMenuBar(QMenuBar* bar, int windowPopup, MenuKind kind)
{
    const QList<QAction*> popups = bar->actions();
    for (qsizetype index = 0; index < popups.size(); ++index) {
        QMenu* menu = popups[index]->menu();
        if (menu == nullptr)
            continue;
        router_->attachMenu(menu);
        // The window menu lists the MDI children after its own items.
        if (index == windowPopup) {
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                for (QAction* action : menu->actions()) {
                    if (action->property("zolvaChild").toBool())
                        delete action;
                }
                // A hidden child (the Comment View while it is not shown) is no window to pick.
                QList<QMdiSubWindow*> children = mdiArea_->subWindowList();
                children.removeIf([](const QMdiSubWindow* child) { return child->isHidden(); });
                if (children.isEmpty())
                    return;
                QAction* separator = menu->addSeparator();
                separator->setProperty("zolvaChild", true);
                int number = 1;
                for (QMdiSubWindow* child : children) {
                    QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(child->windowTitle()));
                    item->setProperty("zolvaChild", true);
                    item->setCheckable(true);
                    item->setChecked(child == mdiArea_->activeSubWindow());
                    QPointer<QMdiSubWindow> target(child);
                    connect(item, &QAction::triggered, this, [this, target] {
                        if (!target)
                            return;
                        // A minimised window chosen here comes back to its place.
                        if (target->isMinimized())
                            target->showNormal();
                        mdiArea_->setActiveSubWindow(target);
                    });
                }
            });
        }
    }
    setMenuBar(bar);
    menuKind_ = kind;
}

void CShellFrame::onSubWindowActivated()
{
    if (workbench_)
        workbench_->UpdateCommandStates();
    QMdiSubWindow* active = mdiArea_->activeSubWindow();
    if (heir_ != nullptr && active != heir_ && !heir_->isHidden() && mdiArea_->subWindowList().contains(heir_)) {
        // Handed on once this activation has been told to every window: activated from inside
        // it, the later listeners would get the stale report after the new one.
        const QPointer<QMdiSubWindow> heir = std::exchange(heir_, nullptr);
        ui::postCall(this, [this, heir] {
            if (heir == nullptr || heir->isHidden() || !mdiArea_->subWindowList().contains(heir))
                return;
            mdiArea_->setActiveSubWindow(heir);
            // The window left may put the frame's own menu back after the frame heard of the heir:
            // the heir's menu is decided again once every window has been told.
            ui::postCall(this, [this] { onSubWindowActivated(); });
        });
        return;
    }
    if (active != nullptr && !active->isHidden()) {
        // Watched for its close from its first activation on (installed once however often).
        if (closeWatch_ != nullptr)
            active->installEventFilter(closeWatch_);
        usedOrder_.removeIf([active](const QPointer<QMdiSubWindow>& w) { return w == nullptr || w == active; });
        usedOrder_.append(active);
    }
    // A hidden child (the Comment View while it is not shown) takes no keys: when closing a
    // window hands it the activation, the last visible child gets it, or none.
    if (active != nullptr && active->isHidden()) {
        const QList<QMdiSubWindow*> order = mdiArea_->subWindowList(QMdiArea::ActivationHistoryOrder);
        QMdiSubWindow* visible = nullptr;
        for (auto it = order.rbegin(); it != order.rend() && visible == nullptr; ++it)
            if (!(*it)->isHidden())
                visible = *it;
        mdiArea_->setActiveSubWindow(visible);
        return;
    }
    if (active == nullptr)
        active = mdiArea_->currentSubWindow();
    // One Ctrl+F4 for the whole frame: a child's system menu binding it too
    // would make the key ambiguous, and it does not fire in a real X session.
    if (active != nullptr && active->systemMenu() != nullptr) {
        for (QAction* action : active->systemMenu()->actions()) {
            if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4))) {
                action->setShortcuts({});
                action->setText(action->text().section(u'\t', 0, 0) + QStringLiteral("\tCtrl+F4"));
            }
        }
    }
    const bool outputActive = active != nullptr && active == output_;
    if (outputActive) {
        if (menuKind_ != MenuKind::Output)
            installMenu(true);
    } else if (menuKind_ == MenuKind::Output || (active == nullptr && menuKind_ == MenuKind::Tool)) {
        // A tool that becomes active puts its own menu in (before or after this).
        installMenu(false);
    }
}

void CShellFrame::onSubWindowGone()
{
    if (destroyed_)
        return;
    QMdiSubWindow* active = mdiArea_->activeSubWindow();
    if (active != nullptr && !active->isHidden())
        return;
    // The last visible child activated takes over, as when the active one closes in an active
    // frame; with none left the frame's own menu comes back.
    const QList<QMdiSubWindow*> order = mdiArea_->subWindowList(QMdiArea::ActivationHistoryOrder);
    QMdiSubWindow* visible = nullptr;
    for (auto it = order.rbegin(); it != order.rend() && visible == nullptr; ++it)
        if (!(*it)->isHidden())
            visible = *it;
    if (visible != nullptr)
        mdiArea_->setActiveSubWindow(visible);
    else if (menuKind_ != MenuKind::Shell)
        installMenu(false);
}

void CShellFrame::AddFileToAppViewers(const QString& applicationName, const QString& fileName)
{
    if (appManager_)
        appManager_->RefreshViewers(applicationName, fileName);
}

QString CShellFrame::GetCurrentApplication() const
{
    return appManager_ ? appManager_->GetCurrentAppName() : QString();
}

void CShellFrame::SetActiveApplication(const QString& applicationName)
{
    if (appManager_)
        appManager_->SetCurrentAppName(applicationName);
}

void CShellFrame::OpenPackager(const QString& applicationName)
{
    if (appManager_)
        appManager_->OpenPackager(applicationName);
}

void CShellFrame::UpdateAppViewersForAdhoc()
{
    if (appManager_)
        appManager_->UpdateViewerTitles();
}

int CShellFrame::ActivateCurrentAppViewer()
{
    return appManager_ ? appManager_->ActivateCurrentAppViewer() : 0;
}

void CShellFrame::StartAppManager()
{
    if (appManager_ || destroyed_)
        return;
    appManager_ = shell::MakeAppManager(mdiArea_);
    if (!appManager_)
        return;
    // At the first start no application was open before: the manager is what the user meets.
    if (settings_->GetOpenLastApplication() != 0 && settings_->HasSavedLastApplication()) {
        const QString name = settings_->GetLastApplication();
        if (!name.isEmpty())
            OpenApplication(name);
    } else {
        appManager_->FocusManager();
    }
}

void CShellFrame::OpenApplication(const QString& name)
{
    if (!appManager_)
        return;
    const bool hasWindow = appManager_->HasManagerWindow();
    appManager_->ReopenApplication(name);
    if (!hasWindow)
        return;
    // The manager makes way for the viewer; with nothing opened (no such application, or no
    // viewer) it stays in sight.
    if (appManager_->OpenViewerCount() == 0)
        appManager_->FocusManager();
    else
        appManager_->MakeWayForViewer(settings_->GetAdhocView() != 0);
}

void CShellFrame::showAppManager()
{
    if (appManager_)
        appManager_->ShowManager();
}

void CShellFrame::installDialogHelpKey()
{
    // F1 inside a dialog: the frame's F1 shortcut does not reach a modal
    // dialog, so the key itself becomes command 17005 to the frame.
    auto* filter = new KeyFilter(this, [this](QObject* receiver, QEvent* event) {
        if (event->type() != QEvent::KeyPress || destroyed_)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (widget == nullptr || qobject_cast<QDialog*>(widget->window()) == nullptr)
            return false;
        // The frame's help itself: through the command chain an active WYD
        // window would take 17005 as its word help.
        showHelpForContext();
        return true;
    });
    qApp->installEventFilter(filter);
}

// --- Status bar and help ---------------------------------------------------------

void CShellFrame::SetStatusText(const QString& text)
{
    statusMessage_->setText(text);
}

QString CShellFrame::GetStatusText() const
{
    return statusMessage_->text();
}

QString CShellFrame::engineStateText() const
{
    return engineState_->text();
}

void CShellFrame::SetHelpContext(std::uint32_t context)
{
    helpContext_ = context;
    windowHelpContext_ = context;
}

void CShellFrame::SetHelpId(unsigned id, std::uint32_t context)
{
    // Dialog contexts carry the top bit: the dialog's context when it has
    // one, else its template id.
    constexpr std::uint32_t dialogBit = 0x80000000u;
    helpContext_ = context != 0 ? (context | dialogBit) : ((id & 0xFFFFu) + dialogBit);
}

void CShellFrame::EndHelpId()
{
    // The context stays until a window or dialog sets another.
}

void CShellFrame::showHelpForContext()
{
    // The context in signed decimal, then in hex.
    const QString context = QStringLiteral("%1 [0x%2]")
                                .arg(static_cast<std::int32_t>(helpContext_))
                                .arg(QString::number(helpContext_, 16).toUpper());
    if (settings_->GetHelpContext() != 0)
        ui::messageBox(QStringLiteral("Calling help with Context ID: %1.\r\n").arg(context), ui::MB_OK,
                       QStringLiteral("Developer Message"));
    if (!ui::winHelp(this, {}, ui::HELP_CONTEXT, helpContext_))
        ui::messageBox(QStringLiteral("Help is not available for context %1.\r\n").arg(context), ui::MB_OK,
                       QStringLiteral("Developer Message"));
}

// --- Posted messages -------------------------------------------------------------

bool CShellFrame::event(QEvent* event)
{
    if (ui::PostedEvent::is(event, WM_SHELLCOMMAND)) {
        OnShellCommand(static_cast<ui::PostedEvent*>(event)->text());
        return true;
    }
    if (ui::PostedEvent::is(event, WM_ENGINESTATE)) {
        OnEngineState(static_cast<unsigned>(static_cast<ui::PostedEvent*>(event)->wParam()));
        return true;
    }
    if (ui::PostedEvent::is(event, WM_SHELLSTARTUP)) {
        StartAppManager();
        return true;
    }
    return CDockFrame::event(event);
}

// --- The engine command interpreter ---------------------------------------------

void CShellFrame::OnShellCommand(const QString& line)
{
    const ShellCommand command = parseShellCommand(line);
    using Kind = ShellCommand::Kind;
    switch (command.kind) {
        case Kind::Unrecognised:
            unrecognisedCommand(line);
            break;
        case Kind::Nothing:
            break;
        case Kind::Show:
            ShowWithCommand(command.showCommand);
            break;
        case Kind::StatBar:
            SetStatusText(command.text);
            break;
        case Kind::Title:
            setWindowTitle(command.text);
            break;
        case Kind::Shutdown:
            // Deleted unasked: the engine is going away.
            appManager_.reset();
            destroyFrameWindow();
            break;
        case Kind::Terminate:
            close();
            break;
        case Kind::Workbench:
            if (workbench_ != nullptr) {
                const QStringList& w = command.words;
                workbench_->ExecuteVerb(w.value(0), w.value(1), w.value(2), w.value(3));
            }
            break;
        case Kind::View:
            if (appManager_)
                appManager_->OnCommand(command.viewCommand);
            break;
        case Kind::Application:
            if (appManager_ && !command.words.value(0).isEmpty()) {
                const QStringList& w = command.words;
                appManager_->ExecuteCommand(w.value(0), w.value(1), w.value(2));
            } else {
                unrecognisedCommand(line);
            }
            break;
        case Kind::Output:
            outputCommand(command, line);
            break;
    }
}

void CShellFrame::unrecognisedCommand(const QString& line)
{
    ui::messageBox(shellText(str::UnknownCommand) + QStringLiteral("\n\"") + line + QLatin1Char('"'), ui::MB_OK,
                   shellText(str::UnknownCommandCaption));
    CZOLVA zolva;
    if (zolva.GETRUNTOOLFLAG() != 0)
        zolva.SETRUNTOOLFLAG(2);
}

void CShellFrame::outputCommand(const ShellCommand& command, const QString& line)
{
    using Action = ShellCommand::OutputAction;
    if (!output_) {
        if (command.outputAction != Action::Show)
            return;
        if (!createOutputWindow(false))
            return;
    }
    switch (command.outputAction) {
        case Action::Write:
            output_->Append(command.text);
            break;
        case Action::Clear:
            output_->Clear();
            break;
        case Action::Show: {
            int show = command.showCommand;
            if (show == 0)
                show = output_->isMinimized() ? SW_SHOWNORMAL : SW_SHOW;
            switch (show) {
                case SW_SHOWNORMAL:
                    output_->showNormal();
                    break;
                case SW_SHOWMINIMIZED:
                    output_->showMinimized();
                    break;
                case SW_SHOWMAXIMIZED:
                    output_->showMaximized();
                    break;
                default:
                    output_->show();
                    break;
            }
            output_->raise();
            mdiArea_->setActiveSubWindow(output_);
            // The menu follows the activation, also while the frame itself is not active.
            onSubWindowActivated();
            break;
        }
        case Action::Close:
            closeOutputWindow();
            break;
        case Action::Other:
            unrecognisedCommand(line);
            break;
    }
}

void CShellFrame::OnEngineState(unsigned state)
{
    engineState_->setText(shellText(state != 0 ? str::EngineActive : str::EngineIdle));
    // The busy cursor while the engine runs, unless a paused procedure waits for the shell.
    if (state != 0 && CZOLVA().GETRUNTOOLFLAG() != 1)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// --- Output window ---------------------------------------------------------------

bool CShellFrame::createOutputWindow(bool minimised)
{
    auto* window = new shell::COutputWnd;
    // Two thirds of the workspace wide and half of it high, at its bottom: lines are readable and
    // the windows above stay in sight.
    const QRect work = mdiArea_->viewport()->rect();
    const int width = std::min(work.width(), std::max(work.width() * 2 / 3, 480));
    const int height = std::min(work.height(), std::max(work.height() / 2, 240));
    const QRect place(work.left(), work.bottom() + 1 - height, width, height);
    if (!window->Create(QString::fromLatin1(kOutputCaption), place, mdiArea_, minimised, &output_)) {
        delete window;
        return false;
    }
    output_ = window;
    connect(window, &shell::COutputWnd::unseenOutput, this,
            [this] { SetStatusText(QStringLiteral("New lines in the Output Window (View > Output Window)")); });
    // However the window goes, the frame's own menu comes back once it is gone.
    connect(window, &QObject::destroyed, this, &CShellFrame::onSubWindowActivated, Qt::QueuedConnection);
    onSubWindowActivated();
    return true;
}

void CShellFrame::closeOutputWindow()
{
    if (!output_)
        return;
    // Deleted at once: a window waiting to be deleted could outlive the frame
    // whose pointer it clears.
    delete output_;
    onSubWindowActivated();
}

void CShellFrame::toggleOutputWindow()
{
    // Opened from the menu the window is shown and active, not minimised:
    // the user asked to see it.
    if (output_)
        closeOutputWindow();
    else if (createOutputWindow(false))
        mdiArea_->setActiveSubWindow(output_);
}

void CShellFrame::ShowGraph(const QString& path)
{
    const tools::GraphOutcome outcome = tools::ShowGraphFile(path, mdiArea_);
    if (!outcome.status.isEmpty())
        SetStatusText(outcome.status);
    if (!outcome.error.isEmpty())
        ui::messageBox(outcome.error, ui::MB_OK | ui::MB_ICONEXCLAMATION, QStringLiteral("Graph"));
}

void CShellFrame::ShowReport(const QString& path, const QString& runName)
{
    auto* report = new engineif::ReportWindow;
    if (!runName.isEmpty())
        report->setReportName(runName);
    // The report file is the viewer's: once read it has served.
    report->openFile(path, engineif::ReportWindow::isEngineReportFile(path));
    connect(report, &engineif::ReportWindow::printed, this, &CShellFrame::SetStatusText);
    QMdiSubWindow* child = mdiArea_->addSubWindow(report);
    child->setAttribute(Qt::WA_DeleteOnClose);
    // Reports of the same name (the requests of one procedure, runs again) are numbered, so that
    // the Window menu tells them apart.
    const QString title = report->windowTitle();
    auto numbered = [&title](int n) { return n == 1 ? title : QStringLiteral("%1 (%2)").arg(title).arg(n); };
    QStringList taken;
    for (QMdiSubWindow* other : mdiArea_->subWindowList())
        if (other != child)
            taken << other->windowTitle();
    int n = 1;
    while (taken.contains(numbered(n)))
        ++n;
    child->setWindowTitle(numbered(n));
    // As wide as its lines and as tall as the area allows, at the top left.
    const QSize area = mdiArea_->viewport()->size();
    const QSize wanted = report->sizeHint() + (child->size() - child->contentsRect().size());
    child->setGeometry(QRect(QPoint(0, 0), wanted.boundedTo(area).expandedTo(QSize(200, 120))));
    child->show();
    child->raise();
    mdiArea_->setActiveSubWindow(child);
    report->view()->setFocus();
}

// --- Close and shut-down ---------------------------------------------------------

bool CShellFrame::CloseSequence()
{
    if (destroyed_)
        return true;
    // The WYD windows are asked first (their save question; Cancel or a
    // failed save refuses). The window is withdrawn from the engine
    // interface only once the close is certain.
    if (!closeEditorWindows())
        return false;
    // The tools the workbench toolbar opened may refuse too.
    if (appManager_ && appManager_->CanClose() == 0)
        return false;
    if (workbench_ != nullptr && !workbench_->CanClose())
        return false;
    appManager_.reset();
    recordNormalPosition();
    engineif::REGISTERSHELLWINDOW(nullptr);
    destroyFrameWindow();
    CZOLVA zolva;
    if (QObject* engineWindow = nullptr; zolva.GETTOPBACKENDWINDOW(&engineWindow) != 0 && engineWindow)
        ui::postMessage(engineWindow, ui::WM_CLOSE);
    return true;
}

bool CShellFrame::closeEditorWindows()
{
    const auto textTool = [](QMdiSubWindow* child) {
        auto* tool = dynamic_cast<shell::CShellObject*>(child);
        return tool != nullptr && tool->IsTextWindow() ? tool : nullptr;
    };
    shell::CCommentViewWindow* view = shell::commentViewFrame();
    const shell::CShellObject* viewTool = view != nullptr ? view->viewHolder() : nullptr;
    QList<QPointer<QMdiSubWindow>> editors;
    for (QMdiSubWindow* child : mdiArea_->subWindowList()) {
        if (shell::CShellObject* tool = textTool(child); tool != nullptr && tool != viewTool)
            editors.append(child);
    }
    for (const QPointer<QMdiSubWindow>& editor : editors) {
        if (editor && !textTool(editor)->CloseAsked())
            return false;
    }
    // Closed windows go once the loop runs again; delete them now.
    for (const QPointer<QMdiSubWindow>& editor : editors)
        delete editor.data();
    return true;
}

void CShellFrame::destroyFrameWindow()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    hide();
    emit frameDestroyed();
}

void CShellFrame::closeEvent(QCloseEvent* event)
{
    if (CloseSequence())
        event->accept();
    else
        event->ignore();
}

// --- Commands --------------------------------------------------------------------

bool CShellFrame::onUpdateCommand(ui::CommandUpdate& update)
{
    const int id = update.id;
    if (id == cmd::OutputWindow) {
        update.checked = output_ != nullptr;
        return true;
    }
    if (id == cmd::Query || id == cmd::Import || id == cmd::Rebuild || id == cmd::Servers) {
        update.enabled = dialogs_->hasDialog(id);
        return true;
    }
    // Run and Print belong to the active tool window; Copy and Clear to the
    // Output window, which answers them while it is active.
    // The tool entries and Communications (the LINK tool) are the workbench toolbar's.
    if (cmd::isToolCommand(id) || id == cmd::Communications || id == cmd::ClearWork || id == cmd::SaveWork) {
        update.enabled = workbench_ != nullptr;
        return true;
    }
    if (id == cmd::Run || id == cmd::Print || id == cmd::Copy || id == cmd::Clear || isAbsentTool(id)) {
        update.enabled = false;
        return true;
    }
    if (id == cmd::ApplicationManager) {
        update.enabled = appManager_ != nullptr;
        return true;
    }
    if (id == cmd::Break) {
        // Nothing to break while the engine runs nothing.
        update.enabled = CZOLVA().GETBUSYFLAG() != 0;
        return true;
    }
    if (id == cmd::Statistics || id == cmd::Wingraf || id == cmd::Winsolid) {
        update.enabled =
            (id == cmd::Statistics && engineif::GETANALYSEHWND() != nullptr) || !helperProgram(id).isEmpty();
        return true;
    }
    switch (id) {
        case cmd::NewProcedure:
        case shell::cmd::EditFile:
        case cmd::ViewComment:
        case cmd::Exit:
        case cmd::About:
        case cmd::Options:
        case cmd::PrintSetup:
        case cmd::Tile:
        case cmd::Cascade:
        case cmd::Help:
        case cmd::HelpContents:
        case cmd::HelpContext:
        case cmd::HelpUsing:
        case cmd::Password:
        case cmd::Wyd:
        case cmd::WydLast:
        case cmd::Exec:
        case cmd::RemoteExec:
        case cmd::ZolvaSession:
            update.enabled = true;
            return true;
        default:
            return false;
    }
}

bool CShellFrame::onCommand(int id)
{
    // The tool entries of the Command menus go to the workbench toolbar.
    if (id == cmd::ClearWork) {
        if (workbench_ != nullptr)
            workbench_->ClearWork();
        return true;
    }
    if (id == cmd::SaveWork) {
        if (workbench_ != nullptr)
            workbench_->SaveWork(workbench::kAllTools);
        return true;
    }
    if (cmd::isToolCommand(id) || id == cmd::Communications) {
        if (workbench_ != nullptr)
            workbench_->OnToolCommand(id == cmd::Communications ? cmd::CommunicationsTool : id);
        return true;
    }
    CZOLVA zolva;
    switch (id) {
        case cmd::Exit:
            close();
            return true;
        case cmd::ApplicationManager:
            showAppManager();
            return true;
        case cmd::Tile:
            mdiArea_->tileSubWindows();
            return true;
        case cmd::Cascade:
            mdiArea_->cascadeSubWindows();
            return true;
        case cmd::Query:
        case cmd::Import:
        case cmd::Rebuild:
        case cmd::Servers:
            runGeneratedProcedure(id);
            return true;
        case cmd::Break:
            zolva.BREAKKEY(this);
            return true;
        case cmd::ZolvaSession:
            zolva.SHOWTHEZOLVAWINDOW();
            return true;
        case cmd::Help:
            showHelpForContext();
            return true;
        case cmd::About:
            shell::CAboutDlg(this).DoModal();
            return true;
        case cmd::Options:
            shell::COptionsDlg(shell::kOptionsDialogId, this).DoModal();
            return true;
        case cmd::HelpContext:
            ui::winHelp(this, {}, ui::HELP_CONTEXT, 0x11111111);
            return true;
        case cmd::HelpContents:
            ui::winHelp(this, {}, ui::HELP_INDEX, 0);
            return true;
        case cmd::HelpUsing:
            ui::winHelp(this, {}, ui::HELP_HELPONHELP, 1);
            return true;
        case cmd::Password:
            sendKeyboardCommand(QStringLiteral("PASS"));
            return true;
        case shell::cmd::EditFile:
        case cmd::Wyd:
            chooseAndOpen();
            return true;
        case cmd::WydLast:
            OpenInEditor(lastWydPath_);
            return true;
        case cmd::NewProcedure:
            OpenInEditor(QString());
            return true;
        case cmd::ViewComment:
            shell::SwitchCommentView();
            return true;
        case cmd::Exec:
        case cmd::RemoteExec: {
            const bool remote = id == cmd::RemoteExec;
            chooseAndSend(remote ? QStringLiteral("Remote Exec") : QStringLiteral("Exec"), str::ExecFilter, execStart_,
                          [remote](const QString& path) { return execCommandLine(path, remote); });
            return true;
        }
        case cmd::OutputWindow:
            toggleOutputWindow();
            return true;
        case cmd::PrintSetup:
            printSetup();
            return true;
        case cmd::Statistics:
            if (QObject* statistics = engineif::GETANALYSEHWND())
                ui::postMessage(statistics, WM_ACTIVATESTATISTICS);
            else
                startProgram(id, true);
            return true;
        case cmd::Wingraf:
        case cmd::Winsolid:
            startProgram(id, false);
            return true;
        default:
            // The commands of tools this build lacks are greyed; sent anyway they
            // are taken and do nothing.
            return isAbsentTool(id);
    }
}

void CShellFrame::runGeneratedProcedure(int commandId)
{
    if (!dialogs_->hasDialog(commandId))
        return;
    ProcedureLines procedure;
    switch (commandId) {
        case cmd::Query: {
            const auto result = dialogs_->runQuerySubjects(this);
            if (!result)
                return;
            procedure = queryProcedure(result->query, result->directory, result->drive, result->folder);
            break;
        }
        case cmd::Import: {
            const auto result = dialogs_->runImport(this);
            if (!result)
                return;
            procedure = importProcedure(*result);
            break;
        }
        case cmd::Rebuild: {
            const auto result = dialogs_->runRebuild(this);
            if (!result)
                return;
            procedure = rebuildProcedure(*result);
            break;
        }
        case cmd::Servers: {
            // The server lines may hold a password: they go to the engine in
            // memory and are never written to a file, so none is left on disk.
            const auto result = dialogs_->runServerSettings(this);
            if (result && !result->isEmpty())
                CZOLVA().EXECUTEZEXFROMARRAY(*result, QStringLiteral("SERVERS"));
            return;
        }
        default:
            return;
    }
    if (!procedure) {
        ui::messageBox(procedure.error, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return;
    }
    // Its reports are titled with the utility, not with the generated file.
    const QString title = commandId == cmd::Query    ? QStringLiteral("QUERY")
                          : commandId == cmd::Import ? QStringLiteral("IMPORT")
                                                     : QStringLiteral("REBUILD");
    runProcedureLines(procedure.lines, title);
}

void CShellFrame::runProcedureLines(const QStringList& lines, const QString& title)
{
    const ProcedureFile file = writeGeneratedProcedure(kShellProcedureName, lines);
    if (!file) {
        ui::messageBox(QStringLiteral("The procedure %1 could not be written: %2")
                           .arg(QString::fromLatin1(kShellProcedureName.data(),
                                                    static_cast<qsizetype>(kShellProcedureName.size())),
                                file.error),
                       ui::MB_OK | ui::MB_ICONSTOP);
        return;
    }
    CZOLVA().EXECUTEZEX(file.path, {}, title);
}

void CShellFrame::chooseAndOpen()
{
    const auto chosen = dialogs_->chooseFile(this, QString(), dialogFilter(shellText(str::WydFilter)), wydStart_);
    if (!chosen)
        return;
    wydStart_ = *chosen;
    OpenInEditor(*chosen);
}

shell::CShellObject* CShellFrame::OpenInEditor(const QString& path)
{
    if (!path.isEmpty()) {
        // One window a file: a second one would save over the first one's changes.
        const QString wanted = QFileInfo(path).absoluteFilePath();
        for (QMdiSubWindow* child : mdiArea_->subWindowList()) {
            auto* tool = dynamic_cast<shell::CShellObject*>(child);
            if (tool != nullptr && tool->IsTextWindow() && !tool->EditedFile().isEmpty() &&
                QFileInfo(tool->EditedFile()).absoluteFilePath() == wanted) {
                tool->Activate();
                return tool;
            }
        }
    }
    shell::CShellObject* editor = shell::OpenTextWindow(path, mdiArea_);
    if (editor != nullptr && !path.isEmpty())
        lastWydPath_ = path;
    return editor;
}

void CShellFrame::sendKeyboardCommand(const QString& line)
{
    CZOLVA().KEYBOARDCOMMAND(line);
}

void CShellFrame::chooseAndSend(const QString& title, int filterId, QString& start,
                                const std::function<std::optional<QString>(const QString&)>& lineFor)
{
    const auto chosen = dialogs_->chooseFile(this, title, dialogFilter(shellText(filterId)), start);
    if (!chosen)
        return;
    start = *chosen;
    const auto line = lineFor(*chosen);
    if (!line) {
        ui::messageBox(QStringLiteral("The name \"%1\" cannot be given to the engine.").arg(*chosen),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return;
    }
    sendKeyboardCommand(*line);
}

QString CShellFrame::helperProgram(int commandId)
{
    const QString name = commandId == cmd::Statistics ? QStringLiteral("numshell")
                         : commandId == cmd::Wingraf  ? QStringLiteral("wingraf")
                                                      : QStringLiteral("winsolid");
    // Beside zolshell first, then along PATH.
    const QString beside = QStandardPaths::findExecutable(name, {QCoreApplication::applicationDirPath()});
    return beside.isEmpty() ? QStandardPaths::findExecutable(name) : beside;
}

void CShellFrame::startProgram(int commandId, bool minimiseAfter)
{
    const QString path = helperProgram(commandId);
    if (path.isEmpty() || !QProcess::startDetached(path, {})) {
        ui::messageBox(QStringLiteral("Could not start %1.").arg(path.isEmpty() ? QStringLiteral("the program") : path),
                       ui::MB_OK);
        return;
    }
    if (minimiseAfter)
        ShowWithCommand(SW_SHOWMINIMIZED);
}

void CShellFrame::printSetup()
{
    QPointer<QWidget> focus = QApplication::focusWidget();
    CZOLVA().SETUPPRINTERPORT();
    if (focus)
        focus->setFocus();
}

}  // namespace zolva::workbench
