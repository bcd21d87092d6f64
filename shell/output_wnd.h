// The Output window: an MDI child listing the lines the engine writes with
// OUTPUT WRITE, at most 301 of them, with Copy and Clear.
#pragma once

#include "platform/ui/command.h"

#include <QMdiSubWindow>
#include <QString>

class QListWidget;
class QMdiArea;

namespace zolva::shell {

class COutputWnd : public QMdiSubWindow, public zolva::ui::CommandTarget {
    Q_OBJECT
public:
    // Before a line is added the first goes while more than this many are held.
    static constexpr int kLineLimit = 300;
    // The list's control id, kept as its object name.
    static constexpr int kListId = 11111;

    COutputWnd();
    ~COutputWnd() override;

    // Adds the window to the MDI area with the title at rect (a null rect lets
    // the area place it), minimised when minimised is true, and shows it.
    // ownerPointer is the owner's pointer to this window, which the window
    // clears when it goes (however it is closed). False when there is no MDI area.
    bool Create(const QString& title, const QRect& rect, QMdiArea* area, bool minimised,
                COutputWnd** ownerPointer = nullptr);

    // Adds one line: trailing white space and Ctrl-Z go, the list keeps its
    // limit, nothing stays selected and the new line is scrolled into view.
    // The text is the engine's, already converted from its character set.
    // Lines are shown whole (never elided); the list scrolls sideways to its
    // longest line. A line added while the window is not the active child
    // (or is minimised) emits unseenOutput, once until it is active again.
    void Append(const QString& line);
    // Empties the list.
    void Clear();
    // Puts the selected lines on the clipboard, each followed by CR LF, and
    // deselects them; nothing without a selection.
    void Copy();

    int lineCount() const;
    QString line(int index) const;
    QListWidget* list() const { return list_; }

    bool onCommand(int id) override;
    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;

signals:
    // Lines arrived that the user has not seen: the window is behind another
    // child or minimised.
    void unseenOutput();

protected:
    // A close the window accepts clears the owner's pointer at once, before
    // the window itself goes.
    void closeEvent(QCloseEvent* event) override;

private:
    bool seen() const;

    QListWidget* list_ = nullptr;
    COutputWnd** ownerPointer_ = nullptr;
    bool unseenTold_ = false;
};

}  // namespace zolva::shell
