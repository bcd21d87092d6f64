// The Novice click menu held back for the double-click time.
#include "appmgr/click_menu.h"

#include <QApplication>

#include <utility>

namespace zolva::appmgr {

CClickMenuDelay::CClickMenuDelay()
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // The menu runs its own loop; a click meanwhile may arm the next one.
        std::function<void()> show = std::exchange(show_, {});
        if (show)
            show();
    });
}

void CClickMenuDelay::Arm(std::function<void()> show)
{
    show_ = std::move(show);
    timer_.start(QApplication::doubleClickInterval());
}

void CClickMenuDelay::Cancel()
{
    timer_.stop();
    show_ = {};
}

}  // namespace zolva::appmgr
