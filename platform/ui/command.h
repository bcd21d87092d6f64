// Command ids on QActions and their routing: a command goes to the active MDI
// child, then the main frame, then the application, and the same chain answers
// whether a menu item is enabled, checked or renamed before its menu shows.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <initializer_list>
#include <optional>
#include <span>
#include <utility>

class QAction;
class QMainWindow;
class QMdiArea;
class QMenu;

namespace zolva::ui {

// One update-command question: a target that answers sets handled (or returns
// true from onUpdateCommand, which sets it) and fills in the state it wants.
// text, when set, becomes the action's text.
struct CommandUpdate {
    int id = 0;
    bool enabled = true;
    bool checked = false;
    bool handled = false;
    std::optional<QString> text = std::nullopt;
};

// Anything that takes commands: MDI child widgets, the main frame, the
// application object. The defaults handle nothing and answer nothing.
class CommandTarget {
public:
    virtual ~CommandTarget();
    // True when the command was handled; false lets the next target try.
    virtual bool onCommand(int id);
    // True when this target answered the update (its state is then used and
    // nobody further down the chain is asked).
    virtual bool onUpdateCommand(CommandUpdate& update);
};

// A new action that carries the command id, owned by parent.
QAction* commandAction(int id, const QString& text, QObject* parent);
// Appends an action to the menu for each (command id, UTF-8 text); an id of 0 is a separator.
void addCommandItems(QMenu* menu, std::initializer_list<std::pair<int, const char*>> items);
// Stores the command id in an existing action (a menu built elsewhere).
void setCommandId(QAction* action, int id);
// The command id an action carries; 0 for none (no command of the system uses 0).
int commandIdOf(const QAction* action);

// The chain of one main frame. The frame is asked through dynamic_cast to
// CommandTarget at each call, so the router may be made while the frame is
// still being built. The order of the chain, first to last:
//   1. the widget of the active QMdiSubWindow, when it is a CommandTarget;
//   2. the active QMdiSubWindow itself, when it is a CommandTarget (an MDI
//      child frame class such as the saved-position child);
//   3. the frame, when it is a CommandTarget;
//   4. the application target, when one is set.
// A target that appears twice in the chain (the same object) is asked once.
class CommandRouter : public QObject {
    Q_OBJECT
public:
    CommandRouter(QMainWindow* frame, QMdiArea* mdiArea, CommandTarget* application, QObject* parent = nullptr);
    ~CommandRouter() override;

    void setMdiArea(QMdiArea* mdiArea);
    void setApplicationTarget(CommandTarget* application);

    // Offers the command to the chain; true when a target handled it.
    bool route(int id);
    // Asks the chain for the command's state. When nobody answers, the result
    // has handled == false and the default state (enabled, unchecked, no text).
    CommandUpdate query(int id) const;

    // Before the menu shows, every action in it (and in its submenus, which
    // are attached too) that carries a command id is asked for; an answered
    // update sets enabled, checked (making the action checkable when it is
    // checked) and text; an unanswered one leaves the action as it is.
    // Actions of the menu that carry a command id are attached (triggered routes).
    void attachMenu(QMenu* menu);
    // triggered → route(commandIdOf(action)). Attaching twice connects once.
    void attachAction(QAction* action);
    // The same update as attachMenu, for actions that show all the time
    // (tool bar buttons): call it when the state may have changed.
    void updateActions(std::span<QAction* const> actions) const;
    // Applies one update to one action, as attachMenu does.
    static void applyUpdate(QAction* action, const CommandUpdate& update);

private:
    void onMenuAboutToShow();
    void onActionTriggered();
    void updateMenu(QMenu* menu);

    QPointer<QMainWindow> frame_;
    QPointer<QMdiArea> mdiArea_;
    CommandTarget* application_ = nullptr;
};

}  // namespace zolva::ui
