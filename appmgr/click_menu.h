// The menu a plain click pops up at the Novice level, held back for the double-click time so
// that a double-click opens the entry instead of landing in the menu.
#pragma once

#include <QTimer>

#include <functional>

namespace zolva::appmgr {

class CClickMenuDelay {
public:
    CClickMenuDelay();

    // Shows the menu through show once the double-click time has passed without a double-click;
    // a new click replaces the waiting one.
    void Arm(std::function<void()> show);
    // A double-click (or anything else that makes the menu pointless) drops the waiting menu.
    void Cancel();
    bool Pending() const { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> show_;
};

}  // namespace zolva::appmgr
