// Waiting in the Qt tests on what a step set going, in place of fixed waits.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>

namespace zolva::test {

// Lets what the last step posted happen: posted events, due timers, layouts and paints, and what
// they post in turn, a few rounds deep. In place of a fixed wait, it takes as long as the work.
inline void settle()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace zolva::test
