// Command routing over Qt actions: the chain active MDI child → frame →
// application for commands and for the update-command questions before a menu shows.
#include "platform/ui/command.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QVariant>

#include <array>

namespace zolva::ui {

namespace {

// Turns clicks on menu items and buttons into command ids and offers each id to a chain of targets
// until one takes it. The id travels as a dynamic property of the action, so a plain QAction needs
// no subclass. The router builds the chain afresh for each command or state question, so a new
// current child or a replaced target counts from the next call on. Attached menus ask the chain
// for the state of their items just before they show, and a triggered action sends its id down the
// same chain.
constexpr const char* kCommandIdProperty = "zolvaCommandId";

}  // namespace

CommandTarget::~CommandTarget() = default;

bool CommandTarget::onCommand(int)
{
    return false;
}

bool CommandTarget::onUpdateCommand(CommandUpdate&)
{
    return false;
}

QAction* commandAction(int id, const QString& text, QObject* parent)
{
    auto* action = new QAction(text, parent);  // owned by parent
    setCommandId(action, id);
    return action;
}

// The menu is each action's parent because QMenu::addAction does not take ownership of an action
// handed to it. Nothing is connected here: the items route once CommandRouter::attachMenu has seen
// the menu.
void addCommandItems(QMenu* menu, std::initializer_list<std::pair<int, const char*>> items)
{
    for (const auto& [id, text] : items) {
        if (id == 0)
            menu->addSeparator();
        else
            menu->addAction(commandAction(id, QString::fromUtf8(text), menu));
    }
}

void setCommandId(QAction* action, int id)
{
    if (action != nullptr)
        action->setProperty(kCommandIdProperty, id);
}

int commandIdOf(const QAction* action)
{
    if (action == nullptr)
        return 0;
    // An action that never had an id stored gives an invalid variant and counts as 0, which the
    // callers read as no command. Separators and foreign items thus pass through untouched.
    const QVariant id = action->property(kCommandIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

CommandRouter::CommandRouter(QMainWindow* frame, QMdiArea* mdiArea, CommandTarget* application, QObject* parent)
    : QObject(parent),
      frame_(frame),
      mdiArea_(mdiArea),
      application_(application)
{
}

CommandRouter::~CommandRouter() = default;

void CommandRouter::setMdiArea(QMdiArea* mdiArea)
{
    mdiArea_ = mdiArea;
}

// The application target is kept as a plain pointer, unlike the frame and the MDI area, so whoever
// deletes it must first set another one or null here.
void CommandRouter::setApplicationTarget(CommandTarget* application)
{
    application_ = application;
}

namespace {

// The chain in its order, each target once, nulls left out. Targets that are
// QObjects are watched, so that one deleted by an earlier handler is skipped.
struct Chain {
    struct Link {
        CommandTarget* target = nullptr;
        QPointer<QObject> object;
        bool watched = false;

        bool alive() const { return !watched || !object.isNull(); }
    };
    // Four links are enough because chainOf adds at most four targets. add does not check the
    // bound, so a further source needs a larger array.
    std::array<Link, 4> links{};
    std::size_t count = 0;

    void add(CommandTarget* target)
    {
        if (target == nullptr)
            return;
        for (std::size_t i = 0; i < count; ++i)
            if (links[i].target == target)
                return;
        Link& link = links[count++];
        link.target = target;
        // This casts across from CommandTarget to QObject and succeeds only for targets that
        // inherit both. A target that is no QObject stays unwatched, and alive() then answers true
        // for it whatever happens.
        if (auto* object = dynamic_cast<QObject*>(target)) {
            link.object = object;
            link.watched = true;
        }
    }
};

Chain chainOf(QMainWindow* frame, QMdiArea* mdiArea, CommandTarget* application)
{
    Chain chain;
    if (mdiArea != nullptr) {
        // currentSubWindow, not activeSubWindow: the latter is null whenever the
        // frame is not the active window (an open popup menu, tests offscreen).
        if (QMdiSubWindow* child = mdiArea->currentSubWindow()) {
            chain.add(dynamic_cast<CommandTarget*>(child->widget()));
            chain.add(dynamic_cast<CommandTarget*>(child));
        }
    }
    chain.add(dynamic_cast<CommandTarget*>(frame));
    chain.add(application);
    return chain;
}

}  // namespace

bool CommandRouter::route(int id)
{
    // The chain is a snapshot. If a handler activates another child and declines, the command
    // still goes on to the targets gathered before.
    const Chain chain = chainOf(frame_, mdiArea_, application_);
    for (std::size_t i = 0; i < chain.count; ++i) {
        // A handler may have deleted a later target (a child closing itself).
        if (!chain.links[i].alive())
            continue;
        if (chain.links[i].target->onCommand(id))
            return true;
    }
    return false;
}

CommandUpdate CommandRouter::query(int id) const
{
    const Chain chain = chainOf(frame_, mdiArea_, application_);
    for (std::size_t i = 0; i < chain.count; ++i) {
        if (!chain.links[i].alive())
            continue;
        // Each target gets a fresh question, so what one wrote before declining does not reach the
        // next.
        CommandUpdate update{id};
        if (chain.links[i].target->onUpdateCommand(update) || update.handled) {
            update.handled = true;
            return update;
        }
    }
    return CommandUpdate{id};
}

void CommandRouter::attachMenu(QMenu* menu)
{
    if (menu == nullptr)
        return;
    // The unique connection makes repeated attaching harmless, which updateMenu relies on when it
    // attaches submenus again at each show. Qt supports it for member function slots but not for
    // lambdas.
    connect(menu, &QMenu::aboutToShow, this, &CommandRouter::onMenuAboutToShow, Qt::UniqueConnection);
    for (QAction* action : menu->actions()) {
        if (QMenu* submenu = action->menu())
            attachMenu(submenu);
        else if (commandIdOf(action) != 0)
            attachAction(action);
    }
}

void CommandRouter::attachAction(QAction* action)
{
    if (action == nullptr)
        return;
    connect(action, &QAction::triggered, this, &CommandRouter::onActionTriggered, Qt::UniqueConnection);
}

void CommandRouter::updateActions(std::span<QAction* const> actions) const
{
    for (QAction* action : actions) {
        const int id = commandIdOf(action);
        if (id == 0)
            continue;
        const CommandUpdate update = query(id);
        if (update.handled)
            applyUpdate(action, update);
    }
}

void CommandRouter::applyUpdate(QAction* action, const CommandUpdate& update)
{
    if (action == nullptr)
        return;
    action->setEnabled(update.enabled);
    // A plain item answered with checked set becomes checkable and ticked; a later answer without
    // it removes the tick but leaves the item checkable. setChecked emits toggled, not triggered,
    // so no command is routed from here.
    if (update.checked)
        action->setCheckable(true);
    if (action->isCheckable())
        action->setChecked(update.checked);
    if (update.text)
        action->setText(*update.text);
}

void CommandRouter::onMenuAboutToShow()
{
    // sender() is null unless a signal is being delivered, so a direct call of this method does
    // nothing.
    auto* menu = qobject_cast<QMenu*>(sender());
    if (menu != nullptr)
        updateMenu(menu);
}

void CommandRouter::onActionTriggered()
{
    auto* action = qobject_cast<QAction*>(sender());
    const int id = commandIdOf(action);
    if (id != 0)
        route(id);
}

void CommandRouter::updateMenu(QMenu* menu)
{
    // Items may have been added since the menu was attached.
    const QList<QAction*> actions = menu->actions();
    // The loop walks its own copy of the list, so a target that adds or removes menu actions while
    // answering does not upset the iteration. A submenu is only attached here; its items are asked
    // when it is itself about to show.
    for (QAction* action : actions) {
        if (QMenu* submenu = action->menu()) {
            attachMenu(submenu);
            continue;
        }
        const int id = commandIdOf(action);
        if (id == 0)
            continue;
        attachAction(action);
        const CommandUpdate update = query(id);
        if (update.handled)
            applyUpdate(action, update);
    }
}

}  // namespace zolva::ui
